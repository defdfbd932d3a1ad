// One viewer on an MJPEG stream of 640 x 480 pictures at 25 a second from a
// loopback server: the viewer's CPU share and resident memory at the start
// and over the run (each CPU figure the average since the previous line), the
// rate it shows, and what its stream held at most.
// The run lasts 30 s unless the first argument gives the seconds (600 for
// ten minutes).
#include "BenchCatalog.h"
#include "BenchMeasure.h"
#include "BenchSettings.h"
#include "CatalogTable.h"
#include "PictureFetch.h"
#include "StreamReply.h"
#include "TfrView.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using BenchMeasure::rssKb;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Camera-like pictures that differ from one to the next.
QList<QByteArray> frames()
{
    QList<QByteArray> out;
    for (int n = 0; n < 25; ++n) {
        QImage image(640, 480, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 640, 480);
        g.setColorAt(0, QColor(10 * n, 40, 120));
        g.setColorAt(1, QColor(255, 160, 5 * n));
        p.fillRect(image.rect(), g);
        p.setPen(Qt::white);
        for (int i = 0; i < 40; ++i)
            p.drawText(20 + (i * 37 + n * 7) % 600, 20 + (i * 53) % 440, QStringLiteral("frame %1").arg(n));
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 85);
        out << bytes;
    }
    return out;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The camera: a process of its own, so its work is not counted here. Each
// connection gets the stream at 25 pictures a second until it closes.
pid_t startCamera(int listener, const QList<QByteArray> &pictures)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        char request[4096];
        (void)::recv(fd, request, sizeof request, 0);
        bool open = sendAll(fd, StreamReply::head());
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (int i = 0; open; ++i) {
            open = sendAll(fd, StreamReply::part(pictures[i % pictures.size()], i % 2 == 0));
            next.tv_nsec += 40'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
        ::close(fd);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 30;
    const QList<QByteArray> pictures = frames();

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::printf("no loopback socket\n");
        return 1;
    }
    const pid_t camera = startCamera(listener, pictures);
    ::close(listener);

    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.sqlite"));
    BenchSettings::writeQuietViewers(settings);
    const QString data = dir.filePath(QStringLiteral("Data"));
    const QString url = QStringLiteral("http://127.0.0.1:%1/video.mjpg").arg(ntohs(address.sin_port));
    BenchCatalog::create(data, {{QStringLiteral("Stream"), url, 60}});
    CatalogTable table;
    table.open(data, QStringLiteral("Glimdeck"));
    table.moveToId(table.listRows().front().id);
    auto *viewer = new TfrView(&table, settings);
    viewer->setWindowTitle(viewer->camName());
    viewer->show();
    auto *fetch = viewer->findChild<PictureFetch *>(QStringLiteral("Http"));
    auto *status = viewer->findChild<QLabel *>(QStringLiteral("Status"));
    qint64 framesIn = 0;
    QObject::connect(fetch, &PictureFetch::frameArrived, [&framesIn] { ++framesIn; });

    std::printf("one viewer, 640 x 480 JPEG stream at 25 frames/s (%lld bytes a picture), %d s\n",
                qint64(pictures.first().size()), seconds);
    std::printf("%8s %8s %10s %10s  %s\n", "time s", "CPU %", "RSS KB", "frames in", "status line");
    // Marks at the start (after 5 s of streaming), a tenth, half and the end;
    // for ten minutes: 0, 1, 5, 10 minutes.
    const QList<int> marks = {0, seconds / 10, seconds / 2, seconds};
    QElapsedTimer wall;
    double cpuBefore = 0;
    qint64 wallBefore = 0;
    int mark = 0;
    std::function<void()> sample = [&] {
        const qint64 now = wall.elapsed();
        const double cpu = cpuSeconds();
        const double share = now > wallBefore ? (cpu - cpuBefore) * 100000.0 / double(now - wallBefore) : 0.0;
        std::printf("%8d %8.1f %10ld %10lld  %s\n", marks[mark], share, rssKb(), framesIn, qPrintable(status->text()));
        std::fflush(stdout);
        cpuBefore = cpu;
        wallBefore = now;
        if (++mark == marks.size())
            QCoreApplication::exit(0);
        else
            QTimer::singleShot(int(marks[mark] - marks[mark - 1]) * 1000, sample);
    };
    QTimer::singleShot(5000, [&] {
        wall.start();
        cpuBefore = cpuSeconds();
        // The first figure is the CPU share of the first 5 seconds' last second.
        QTimer::singleShot(1000, sample);
    });
    app.exec();
    std::printf("most bytes the stream held  %lld (peak of the part being read and one waiting)\n",
                fetch->peakStreamBytes());
    delete viewer;
    ::kill(camera, SIGTERM);
    ::waitpid(camera, nullptr, 0);
    return 0;
}
