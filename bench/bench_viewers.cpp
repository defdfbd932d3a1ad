// Fifty viewers refreshing every second from a loopback server for 30 seconds:
// pictures per second, the longest time the event loop was blocked, CPU time
// per picture next to what decoding the picture alone costs (the floor), and
// memory per open viewer. With "huge" as argument one of the fifty shows an
// 8192 x 8192 progressive JPEG instead.
#include "BenchCatalog.h"
#include "BenchMeasure.h"
#include "BenchServer.h"
#include "BenchSettings.h"
#include "CatalogTable.h"
#include "JpegDecoder.h"
#include "JpegEncoder.h"
#include "PictureArea.h"
#include "PictureFetch.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TfrView.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

using BenchMeasure::medianMs;
using BenchMeasure::rssKb;

constexpr int Viewers = 50;
constexpr int Seconds = 30;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QByteArray picture()
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 640, 480);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(1, QColor(255, 160, 0));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    for (int i = 0; i < 40; ++i)
        p.drawText(20 + (i * 37) % 600, 20 + (i * 53) % 440, QStringLiteral("camlet %1").arg(i));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool huge = argc > 1 && QByteArrayView(argv[1]) == "huge";
    QTemporaryDir dir;
    const QByteArray jpeg = picture();
    if (huge) {
        JpegEncoder::Encoding enc;
        enc.progressive = true;
        enc.quality = 75;
        QFile big(dir.filePath(QStringLiteral("www/huge.jpg")));
        QDir().mkpath(dir.filePath(QStringLiteral("www")));
        big.open(QIODevice::WriteOnly);
        big.write(JpegEncoder::encode(8192, 8192, enc, [](int x, int y, JSAMPLE *p) {
            p[0] = JSAMPLE(x / 32);
            p[1] = JSAMPLE(y / 32);
            p[2] = JSAMPLE((x + y) / 64);
        }));
        std::printf("one viewer shows an 8192 x 8192 progressive JPEG of %lld bytes\n", big.size());
    }
    QFile out(dir.filePath(QStringLiteral("www/cam.jpg")));
    QDir().mkpath(dir.filePath(QStringLiteral("www")));
    out.open(QIODevice::WriteOnly);
    out.write(jpeg);
    out.close();

    // The server runs in a process of its own, so its work is not counted here.
    const BenchServer server(dir.filePath(QStringLiteral("www")));

    const QString settings = dir.filePath(QStringLiteral("settings.sqlite"));
    BenchSettings::writeQuietViewers(settings);
    // The main window's store keeps the settings connection open for the run.
    Registry store(settings);
    (void)store.openKey(QString::fromLatin1(SettingsKeys::Product), false);
    const QString data = dir.filePath(QStringLiteral("Data"));
    QList<BenchCatalog::Camlet> camlets;
    for (int i = 0; i < Viewers; ++i) {
        const QString file = huge && i == 0 ? QStringLiteral("/huge.jpg") : QStringLiteral("/cam.jpg");
        camlets.append({QStringLiteral("Camlet %1").arg(i), server.url(file), 1});
    }
    BenchCatalog::create(data, camlets);
    CatalogTable table;
    table.open(data, QStringLiteral("Glimdeck"));

    // Floor: decoding the same picture, nothing else.
    QElapsedTimer t;
    t.start();
    const int decodes = 200;
    for (int i = 0; i < decodes; ++i)
        (void)JpegDecoder::decodeData(jpeg);
    const double decodeMs = double(t.nsecsElapsed()) / 1e6 / decodes;

    const long rssBefore = rssKb();
    std::vector<TfrView *> viewers;
    int pictures = 0;
    for (const CamletListRow &row : table.listRows()) {
        table.moveToId(row.id);
        auto *v = new TfrView(&table, settings);
        v->setWindowTitle(v->camName());
        v->show();
        QObject::connect(v->findChild<PictureFetch *>(QStringLiteral("Http")), &PictureFetch::documentEnd,
                         [&pictures] { ++pictures; });
        viewers.push_back(v);
    }

    // Event-loop stalls: gaps between ticks of a 5 ms timer.
    qint64 longestGapMs = 0;
    QElapsedTimer tick;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, tick.restart()); });
    QTimer::singleShot(3000, [&] { // after the windows have opened
        tick.start();
        watch.start();
    });

    long rssRunning = 0;
    QTimer::singleShot(5000, [&] { rssRunning = rssKb(); });
    int picturesAtStart = 0;
    double cpuAtStart = 0;
    QTimer::singleShot(3000, [&] {
        picturesAtStart = pictures;
        cpuAtStart = cpuSeconds();
    });
    QTimer::singleShot(3000 + Seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    const double cpu = cpuSeconds() - cpuAtStart;
    const int counted = pictures - picturesAtStart;

    std::printf("%d viewers, interval 1 s, %d s, 640 x 480 JPEG of %lld bytes\n", Viewers, Seconds,
                qint64(jpeg.size()));
    std::printf("pictures per second          %8.1f   (each viewer at most 1 / 2 s: %.1f)\n", counted / double(Seconds),
                Viewers / 2.0);
    std::printf("longest event-loop block     %8lld ms (gap of a 5 ms timer, minus 5)\n",
                std::max<qint64>(0, longestGapMs - 5));
    std::printf("CPU per picture              %8.2f ms   floor (decode alone) %.2f ms   ratio %.1f\n",
                counted ? cpu * 1000 / counted : 0.0, decodeMs, counted ? cpu * 1000 / counted / decodeMs : 0.0);
    std::printf("memory per open viewer       %8.0f KB\n", double(rssRunning - rssBefore) / Viewers);
    for (TfrView *v : viewers)
        delete v;
    return 0;
}
