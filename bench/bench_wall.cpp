// A camera wall of 64 tiles refreshing every second from a loopback server,
// against viewers refreshing the same 1920 x 1080 picture: CPU per tile
// refresh next to CPU per viewer refresh, the full decode and the bare scaled
// decode (the floors), the longest event-loop stall and the memory the wall
// takes above the idle program.
#include "BenchMeasure.h"
#include "BenchServer.h"
#include "BenchSettings.h"
#include "DownloadScheduler.h"
#include "JpegDecoder.h"
#include "JpegEncoder.h"
#include "PictureDecodeWorker.h"
#include "PictureFetch.h"
#include "TfrWall.h"
#include "WallRefresher.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <utility>

namespace {

using BenchMeasure::rssKb;

constexpr int Tiles = 64;
constexpr int Seconds = 20;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QByteArray hdPicture()
{
    unsigned seed = 4321;
    JpegEncoder::Encoding enc;
    enc.quality = 85;
    return JpegEncoder::encode(1920, 1080, enc, [&](int x, int y, JSAMPLE *p) {
        seed = seed * 1103515245u + 12345u;
        const int grain = int(seed >> 28) - 8;
        p[0] = JSAMPLE(std::clamp(x * 255 / 1920 + grain, 0, 255));
        p[1] = JSAMPLE(std::clamp(y * 255 / 1080 + grain, 0, 255));
        p[2] = JSAMPLE(std::clamp(((x + y) / 8) % 256 + grain, 0, 255));
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray jpeg = hdPicture();
    QDir().mkpath(dir.filePath(QStringLiteral("www")));
    QFile out(dir.filePath(QStringLiteral("www/hd.jpg")));
    out.open(QIODevice::WriteOnly);
    out.write(jpeg);
    out.close();
    const BenchServer server(dir.filePath(QStringLiteral("www")));
    const QString settings = dir.filePath(QStringLiteral("settings.sqlite"));
    BenchSettings::writeQuietViewers(settings);

    // The floors: a full decode, and the bare decode at the scale a 320 x 180
    // tile takes, in CPU time like the refreshes (wall time counts the other
    // work of a busy machine too).
    auto cpuMsPer = [](int runs, const std::function<void()> &work) {
        const double before = cpuSeconds();
        for (int i = 0; i < runs; ++i)
            work();
        return (cpuSeconds() - before) * 1000 / runs;
    };
    const double fullMs = cpuMsPer(60, [&] { (void)JpegDecoder::decodeData(jpeg); });
    const double scaledMs = cpuMsPer(60, [&] { (void)JpegDecoder::decodeCovering(jpeg, QSize(320, 180)); });

    // A viewer's refresh of the same picture, without a window: the download
    // to a file and the full decode on the decoding thread, as a viewer does.
    // The first refreshes load libcurl and start the decoding thread: they
    // are left out of the measure.
    constexpr int WarmUpRefreshes = 20, MeasuredRefreshes = 100;
    int viewerRefreshes = 0;
    double viewerCpu = 0, viewerCpuAtStart = 0;
    {
        PictureFetch fetch(nullptr, settings);
        PictureDecodeWorker decoder;
        const QString file = dir.filePath(QStringLiteral("viewer.jpg"));
        QObject::connect(&fetch, &PictureFetch::finished, [&](bool ok) {
            if (ok)
                decoder.decode(file, PictureFetch::DefaultMaxBodyBytes);
        });
        // The picture on show goes back to be decoded into, as a viewer's does.
        QImage shown;
        QObject::connect(&decoder, &PictureDecodeWorker::decoded,
                         [&](const PictureDecodeWorker::DecodedPicture &outcome) {
                             PictureDecodeWorker::recycle(std::exchange(shown, outcome.picture.image));
                             if (++viewerRefreshes == WarmUpRefreshes)
                                 viewerCpuAtStart = cpuSeconds();
                             if (viewerRefreshes < WarmUpRefreshes + MeasuredRefreshes)
                                 fetch.start(server.url(QStringLiteral("/hd.jpg")), file);
                             else
                                 QCoreApplication::exit(0);
                         });
        fetch.start(server.url(QStringLiteral("/hd.jpg")), file);
        app.exec();
        viewerCpu = (cpuSeconds() - viewerCpuAtStart) * 1000 / MeasuredRefreshes;
    }

    const long rssIdle = rssKb();
    DownloadScheduler scheduler;
    scheduler.setLimits(WallRefresher::PerHost, WallRefresher::Total);
    QList<WallCamlet> camlets;
    for (int i = 0; i < Tiles; ++i)
        camlets << WallCamlet{i + 1, QStringLiteral("Camlet %1").arg(i), server.url(QStringLiteral("/hd.jpg")),
                              QVariant(1)};
    auto *wall = new TfrWall(QStringLiteral("World"), camlets, &scheduler, DownloadScheduler::DefaultLane, settings);
    // 8 x 8 tiles of 320 x 180 pictures, all in view.
    wall->resize(8 * 320, 8 * (180 + 18));
    wall->show();

    qint64 longestGapMs = 0;
    QElapsedTimer tick;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, tick.restart()); });
    int startedAtStart = 0;
    double cpuAtStart = 0;
    QTimer::singleShot(3000, [&] {
        startedAtStart = wall->refresher()->startedCount();
        cpuAtStart = cpuSeconds();
        tick.start();
        watch.start();
    });
    long rssRunning = 0;
    QTimer::singleShot(3000 + Seconds * 1000, &app, [&] {
        rssRunning = rssKb();
        QCoreApplication::exit(0);
    });
    app.exec();
    const double cpu = cpuSeconds() - cpuAtStart;
    const int refreshes = wall->refresher()->startedCount() - startedAtStart;
    const QSize tilePicture = wall->refresher()->tile(0).picture.size();
    delete wall;
    PictureDecodeWorker::waitForIdle(5000);

    std::printf("1920 x 1080 JPEG of %lld bytes; %d tiles at Update 1 for %d s, tile pictures kept at %dx%d\n",
                qint64(jpeg.size()), Tiles, Seconds, tilePicture.width(), tilePicture.height());
    std::printf("CPU per full decode (floor)    %8.2f ms\n", fullMs);
    std::printf("CPU per bare scaled decode     %8.2f ms   ratio to full %.2f\n", scaledMs, scaledMs / fullMs);
    std::printf("CPU per viewer refresh         %8.2f ms\n", viewerCpu);
    std::printf("CPU per tile refresh           %8.2f ms   ratio to viewer %.2f (goal <= 0.5)\n",
                refreshes ? cpu * 1000 / refreshes : 0.0, refreshes ? cpu * 1000 / refreshes / viewerCpu : 0.0);
    // What a tile refresh cannot go below: a viewer's refresh with the bare
    // scaled decode in place of the full one (the entropy decoding of the
    // whole picture stays, whatever the scale).
    const double floorMs = viewerCpu - fullMs + scaledMs;
    std::printf("tile refresh floor             %8.2f ms   ratio to viewer %.2f\n", floorMs, floorMs / viewerCpu);
    std::printf("tile refreshes per second      %8.1f\n", refreshes / double(Seconds));
    std::printf("longest event-loop stall       %8lld ms (gap of a 5 ms timer, minus 5; goal < 50)\n",
                std::max<qint64>(0, longestGapMs - 5));
    std::printf("memory above idle              %8.1f MB (goal < 64)\n", double(rssRunning - rssIdle) / 1024);
    return 0;
}
