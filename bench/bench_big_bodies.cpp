// One viewer against a hostile or heavy server, one case per run:
//   bench_big_bodies 2g       a 2 GB body that then ends
//   bench_big_bodies endless  a body that never ends (watched for 20 s)
//   bench_big_bodies huge     an 8192 x 8192 progressive JPEG
// Prints the process's peak memory, the longest time the event loop was
// blocked, what the viewer's status line said and how much the download left
// on disk at its largest.
#include "BenchCatalog.h"
#include "BenchMeasure.h"
#include "BenchServer.h"
#include "BenchSettings.h"
#include "CatalogTable.h"
#include "JpegEncoder.h"
#include "PictureArea.h"
#include "PictureFetch.h"
#include "PrivateTempFolder.h"
#include "Registry.h"
#include "TfrView.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("huge");
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("www")));
    if (mode == "huge") {
        JpegEncoder::Encoding enc;
        enc.progressive = true;
        enc.quality = 75;
        const QByteArray jpeg = JpegEncoder::encode(8192, 8192, enc, [](int x, int y, JSAMPLE *p) {
            p[0] = JSAMPLE(x / 32);
            p[1] = JSAMPLE(y / 32);
            p[2] = JSAMPLE((x + y) / 64);
        });
        QFile out(dir.filePath(QStringLiteral("www/huge.jpg")));
        out.open(QIODevice::WriteOnly);
        out.write(jpeg);
        std::printf("8192 x 8192 progressive JPEG of %lld bytes\n", qint64(jpeg.size()));
    }

    // In a process of its own, so its work is not counted.
    const BenchServer server(dir.filePath(QStringLiteral("www")));

    const QString settings = dir.filePath(QStringLiteral("settings.sqlite"));
    BenchSettings::writeQuietViewers(settings);
    const QString data = dir.filePath(QStringLiteral("Data"));
    const QString path = mode == "2g"        ? QStringLiteral("/big")
                         : mode == "endless" ? QStringLiteral("/endless")
                                             : QStringLiteral("/huge.jpg");
    BenchCatalog::create(data, {{QStringLiteral("Big"), server.url(path), 3600}});
    CatalogTable table;
    table.open(data, QStringLiteral("Glimdeck"));
    table.first();

    auto *viewer = new TfrView(&table, settings);
    viewer->setWindowTitle(viewer->camName());
    viewer->show();

    qint64 longestGapMs = 0;
    QElapsedTimer tick;
    tick.start();
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, tick.restart()); });
    watch.start();

    qint64 largestOnDisk = 0;
    QTimer disk;
    disk.setInterval(200);
    QObject::connect(&disk, &QTimer::timeout,
                     [&] { largestOnDisk = std::max(largestOnDisk, folderBytes(PrivateTempFolder::path())); });
    disk.start();

    QElapsedTimer clock;
    clock.start();
    const int limitMs = mode == "endless" ? 20'000 : 180'000;
    QString finalStatus;
    QTimer done;
    done.setInterval(50);
    QObject::connect(&done, &QTimer::timeout, [&] {
        const QString status = viewer->findChild<QLabel *>(QStringLiteral("Status"))->text();
        // Settled: the picture is on display, or the download has failed.
        const bool shown = viewer->findChild<PictureArea *>(QStringLiteral("Image1"))->hasPicture();
        const bool settled =
            shown || (!status.contains(QLatin1String("recieved")) && status != QLatin1String("Connecting...") &&
                      status != QLatin1String("OK") && !status.startsWith(QLatin1String("Please wait")));
        if ((settled && clock.elapsed() > 1000) || clock.elapsed() > limitMs) {
            finalStatus = status;
            // A moment more, so a late stall (painting) is seen too.
            QTimer::singleShot(3000, &app, [] { QCoreApplication::exit(0); });
            done.stop();
        }
    });
    done.start();
    app.exec();

    std::printf("case %s: %.1f s\n", mode.constData(), clock.elapsed() / 1000.0);
    std::printf("status line                  %s\n", qPrintable(finalStatus));
    std::printf("peak memory (VmHWM)          %8ld MB\n", peakRssKb() / 1024);
    std::printf("longest event-loop block     %8lld ms\n", std::max<qint64>(0, longestGapMs - 5));
    std::printf("largest temp file on disk    %8lld MB\n", largestOnDisk / (1024 * 1024));
    delete viewer;
    return 0;
}
