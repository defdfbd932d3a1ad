// The viewers' refresh path next to its physical floor: a plain program that
// fetches each picture with libcurl into memory, decodes it with libjpeg-turbo
// into a buffer it keeps and draws it once into its window, on the same
// one-second cycle from the same loopback server. Each side runs in a process
// of its own with N windows, so its CPU time and resident memory are its own.
// Prints, per row, "<measure>: now X, floor Y, ratio Z (goal <= G)".
//
// GLIM_BENCH_SECONDS: the measured time of each run (default 10).
// GLIM_BENCH_ROUNDS:  rounds of floor and viewers in turn for the runs of
//                     that time; the round of the median ratio gives the
//                     figures (default 3).
// GLIM_BENCH_MINUTES: the length of the run at 50 HD windows that watches
//                     memory over time (default 0.5; the issue's figure is 10).
// GLIM_BENCH_ONLY:    one of the runs ("640x50", "1920x10", "1920x50").
// GLIM_BENCH_PLATFORM: the Qt platform of the runs; default an offscreen
//                      screen of 3840 x 2160, so no picture is scaled down.
//                      "xcb" uses $DISPLAY (e.g. Xvfb with openbox).
#include "BenchCatalog.h"
#include "BenchMeasure.h"
#include "BenchServer.h"
#include "BenchSettings.h"
#include "CatalogTable.h"
#include "JpegEncoder.h"
#include "PictureArea.h"
#include "PictureFetch.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TfrView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include <curl/curl.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <time.h>

namespace {

using BenchMeasure::rssKb;

constexpr int WarmUpMs = 3000;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double envNumber(const char *name, double fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    const double value = std::atof(text);
    return value > 0 ? value : fallback;
}

// A camera-like picture: smooth gradients with some grain, so the coded data
// is neither trivially small nor noise.
QByteArray makePicture(int width, int height)
{
    unsigned seed = 12345;
    JpegEncoder::Encoding enc;
    enc.quality = 85;
    return JpegEncoder::encode(width, height, enc, [&](int x, int y, JSAMPLE *p) {
        seed = seed * 1103515245u + 12345u;
        const int grain = int(seed >> 28) - 8;
        p[0] = JSAMPLE(std::clamp(x * 255 / width + grain, 0, 255));
        p[1] = JSAMPLE(std::clamp(y * 255 / height + grain, 0, 255));
        p[2] = JSAMPLE(std::clamp(((x + y) / 4) % 256 + grain, 0, 255));
    });
}

// libjpeg-turbo straight into a buffer of the right size that is kept from
// one picture to the next; the floor's whole decode.
bool bareDecode(const unsigned char *data, size_t size, QImage &into)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const QSize size2(int(cinfo.output_width), int(cinfo.output_height));
    if (into.size() != size2)
        into = QImage(size2, QImage::Format_RGB32);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = into.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// The pictures of a run as they arrive, with the windows that have shown one.
struct PictureCount
{
    int pictures = 0, shown = 0;
    std::function<void()> arrived; // after each count

    void count(int &ownSoFar)
    {
        if (++ownSoFar == 1)
            ++shown;
        ++pictures;
        if (arrived)
            arrived();
    }
};

// One window of the floor program.
class FloorWindow final : public QWidget
{
public:
    FloorWindow(const QByteArray &url, PictureCount *count) : m_url(url), m_count(count)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_curl = curl_easy_init();
        curl_easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(m_curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &FloorWindow::received);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
        m_cycle.setSingleShot(true);
        QObject::connect(&m_cycle, &QTimer::timeout, [this] { refresh(); });
        m_cycle.start(500);
    }
    ~FloorWindow() override { curl_easy_cleanup(m_curl); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_image);
    }

private:
    static size_t received(char *data, size_t, size_t size, void *self)
    {
        static_cast<FloorWindow *>(self)->m_body.append(data, qsizetype(size));
        return size;
    }

    void refresh()
    {
        m_body.clear();
        if (curl_easy_perform(m_curl) == CURLE_OK &&
            bareDecode(reinterpret_cast<const unsigned char *>(m_body.constData()), size_t(m_body.size()), m_image)) {
            if (size() != m_image.size())
                setFixedSize(m_image.size());
            repaint();
            m_count->count(m_own);
        }
        // The viewer's countdown ticks once a second and starts the next
        // download at the tick after the interval has run out: two seconds
        // from picture to picture at an interval of one.
        m_cycle.start(2000);
    }

    QByteArray m_url;
    PictureCount *m_count;
    int m_own = 0;
    CURL *m_curl = nullptr;
    QByteArray m_body;
    QImage m_image;
    QTimer m_cycle;
};

struct RunResult
{
    double cpuMsPerPicture = 0;
    int pictures = 0;
    long idleKb = 0, startKb = 0, endKb = 0, maxKb = 0;
};

// One side of a run, in this (child) process: opens the windows, lets them
// warm up, then measures. Prints one "RESULT" line for the parent.
int runChild(const QStringList &args)
{
    // floor|viewers windows seconds url settings data
    const bool floor = args.at(0) == QLatin1String("floor");
    const int windows = args.at(1).toInt();
    const double seconds = args.at(2).toDouble();
    const QString url = args.at(3), settings = args.at(4), data = args.at(5);

    int argc = 1;
    char name[] = "bench_refresh";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::unique_ptr<CatalogTable> table;
    // As the main window's does, a store open for the whole run keeps the
    // process's one connection to the settings file (and its copy) alive
    // between the viewers' accesses.
    std::unique_ptr<Registry> settingsStore;
    if (!floor) {
        settingsStore = std::make_unique<Registry>(settings);
        // The connection opens at the first access, as the main window's does
        // at its start.
        (void)settingsStore->openKey(QString::fromLatin1(SettingsKeys::Product), false);
        table = std::make_unique<CatalogTable>();
        table->open(data, QStringLiteral("Glimdeck"));
    }
    RunResult r;
    r.idleKb = rssKb();

    PictureCount count;
    std::vector<std::unique_ptr<QWidget>> opened;
    if (floor) {
        for (int i = 0; i < windows; ++i) {
            auto w = std::make_unique<FloorWindow>(url.toUtf8(), &count);
            w->show();
            opened.push_back(std::move(w));
        }
    } else {
        for (const CamletListRow &row : table->listRows()) {
            table->moveToId(row.id);
            auto v = std::make_unique<TfrView>(table.get(), settings);
            v->setAttribute(Qt::WA_DeleteOnClose, false);
            v->show();
            QObject::connect(v->findChild<PictureFetch *>(QStringLiteral("Http")), &PictureFetch::documentEnd,
                             [&count, own = std::make_shared<int>(0)] { count.count(*own); });
            opened.push_back(std::move(v));
        }
    }

    // The measured span starts just after a picture and ends just after a
    // whole number of rounds of every window's picture, so both ends fall at
    // the same point of the windows' common beat: a span of fixed length
    // would take in a burst of pictures more or less, a fifth of a short run.
    enum class Phase { WarmingUp, Armed, Measuring, Done } phase = Phase::WarmingUp;
    int picturesAtStart = 0, picturesAtEnd = 0;
    double cpuAtStart = 0, cpuAtEnd = 0;
    QElapsedTimer span;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { r.maxKb = std::max(r.maxKb, rssKb()); });
    count.arrived = [&] {
        if (phase == Phase::Armed) {
            phase = Phase::Measuring;
            picturesAtStart = count.pictures;
            cpuAtStart = cpuSeconds();
            r.startKb = rssKb();
            sampler.start(1000);
            span.start();
        } else if (phase == Phase::Measuring && span.elapsed() >= qint64(seconds * 1000) &&
                   (count.pictures - picturesAtStart) % windows == 0) {
            phase = Phase::Done;
            cpuAtEnd = cpuSeconds();
            picturesAtEnd = count.pictures;
            QCoreApplication::exit(0);
        }
    };
    // Measured once every window has had its first picture and a few seconds
    // more have passed, so the start-up is not counted.
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    QTimer warmUp;
    QObject::connect(&warmUp, &QTimer::timeout, [&] {
        if (sinceOpen.elapsed() < WarmUpMs || (count.shown < windows && sinceOpen.elapsed() < 30000))
            return;
        warmUp.stop();
        QTimer::singleShot(WarmUpMs, [&] { phase = Phase::Armed; });
    });
    warmUp.start(100);
    // Pictures that stop coming end the run all the same, with no figure.
    QTimer::singleShot(int(seconds * 1000) + 120000, &app, [] { QCoreApplication::exit(1); });
    app.exec();
    count.arrived = nullptr;
    const double cpu = cpuAtEnd - cpuAtStart;
    r.pictures = picturesAtEnd - picturesAtStart;
    r.endKb = rssKb();
    r.maxKb = std::max(r.maxKb, r.endKb);
    r.cpuMsPerPicture = r.pictures ? cpu * 1000 / r.pictures : 0;
    if (!floor) {
        // What the viewers show at the end: a memory figure is only as good as this.
        int showing = 0;
        qint64 pixelBytes = 0;
        for (const auto &w : opened) {
            const auto *area = w->findChild<PictureArea *>(QStringLiteral("Image1"));
            if (area && area->hasPicture()) {
                ++showing;
                pixelBytes += area->picture().sizeInBytes();
            }
        }
        std::printf("NOTE viewers showing a picture: %d of %d, %.0f MB of pixels\n", showing, windows,
                    double(pixelBytes) / 1048576.0);
    }
    std::printf("RESULT %f %d %ld %ld %ld %ld\n", r.cpuMsPerPicture, r.pictures, r.idleKb, r.startKb, r.endKb, r.maxKb);
    std::fflush(stdout);
    opened.clear();
    curl_global_cleanup();
    return 0;
}

// The decode-only floor: the same file decoded from memory into a kept
// buffer, best of five rounds.
double decodeOnlyMs(const QByteArray &jpeg)
{
    QImage image;
    const auto *data = reinterpret_cast<const unsigned char *>(jpeg.constData());
    bareDecode(data, size_t(jpeg.size()), image);
    // CPU time of this thread, as the runs count theirs: the machine is shared.
    const auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const double start = cpuNow();
        constexpr int Decodes = 40;
        for (int i = 0; i < Decodes; ++i)
            bareDecode(data, size_t(jpeg.size()), image);
        best = std::min(best, (cpuNow() - start) / Decodes);
    }
    return best;
}

class Runner
{
public:
    Runner(QString self, QString platform) : m_self(std::move(self)), m_platform(std::move(platform)) {}

    RunResult run(const QString &side, int windows, double seconds, const QString &url, const QString &settings,
                  const QString &data) const
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), m_platform);
        child.setProcessEnvironment(env);
        // The offscreen platform warns about every window's size hints.
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(m_self, {QStringLiteral("--child"), side, QString::number(windows), QString::number(seconds), url,
                             settings, data});
        child.waitForFinished(int(seconds * 1000) + 120000);
        RunResult r;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("NOTE "))
                std::printf("   %s\n", line.mid(5).constData());
            if (!line.startsWith("RESULT "))
                continue;
            const QList<QByteArray> f = line.split(' ');
            if (f.size() < 7)
                continue;
            r.cpuMsPerPicture = f[1].toDouble();
            r.pictures = f[2].toInt();
            r.idleKb = f[3].toLong();
            r.startKb = f[4].toLong();
            r.endKb = f[5].toLong();
            r.maxKb = f[6].toLong();
        }
        return r;
    }

private:
    QString m_self, m_platform;
};

double perWindowMb(const RunResult &r, int windows)
{
    return double(r.maxKb - r.idleKb) / windows / 1024.0;
}

void row(const char *measure, double now, double floor, const char *unit, double goal)
{
    const double ratio = floor > 0 ? now / floor : 0;
    std::printf("%s: now %.2f %s, floor %.2f %s, ratio %.2f (goal <= %.2f)%s\n", measure, now, unit, floor, unit, ratio,
                goal, ratio <= goal ? "" : "  NOT MET");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArrayView(argv[1]) == "--child") {
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return args.size() == 6 ? runChild(args) : 2;
    }

    QCoreApplication app(argc, argv);
    const double seconds = envNumber("GLIM_BENCH_SECONDS", 10);
    const int roundCount = int(envNumber("GLIM_BENCH_ROUNDS", 3));
    const double longMinutes = envNumber("GLIM_BENCH_MINUTES", 0.5);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("www")));
    QString platform = qEnvironmentVariable("GLIM_BENCH_PLATFORM");
    if (platform.isEmpty()) {
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        QFile screen(config);
        screen.open(QIODevice::WriteOnly);
        screen.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 3840, "height": 2160,)"
                     R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screen.close();
        platform = QStringLiteral("offscreen:configfile=") + config;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("platform %s; each run %.0f s, %d s after every window's first picture, %d rounds (the median round's "
                "figures); the "
                "long run %.1f min\n",
                qPrintable(platform.section(u':', 0, 0)), seconds, WarmUpMs / 1000, roundCount, longMinutes);

    const QByteArray small = makePicture(640, 480), hd = makePicture(1920, 1080);
    for (const auto &[file, bytes] : {std::pair{"www/small.jpg", small}, std::pair{"www/hd.jpg", hd}}) {
        QFile out(dir.filePath(QLatin1String(file)));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    }
    const BenchServer server(dir.filePath(QStringLiteral("www")));
    const QString settings = dir.filePath(QStringLiteral("settings.sqlite"));
    BenchSettings::writeQuietViewers(settings);

    const double smallDecode = decodeOnlyMs(small), hdDecode = decodeOnlyMs(hd);
    std::printf(
        "decode only (in memory, kept buffer, CPU time): 640 x 480 (%lld bytes) %.2f ms, 1920 x 1080 (%lld bytes) "
        "%.2f ms\n",
        qint64(small.size()), smallDecode, qint64(hd.size()), hdDecode);

    const Runner runner(QCoreApplication::applicationFilePath(), platform);
    struct Config
    {
        int width, windows;
        double seconds;
    };
    const Config configs[] = {{640, 50, seconds}, {1920, 10, seconds}, {1920, 50, longMinutes * 60}};
    // GLIM_BENCH_ONLY: one run, named as "640x50", "1920x10" or "1920x50".
    const QString only = qEnvironmentVariable("GLIM_BENCH_ONLY");
    for (const Config &c : configs) {
        if (!only.isEmpty() && only != QStringLiteral("%1x%2").arg(c.width).arg(c.windows))
            continue;
        const bool isHd = c.width == 1920;
        const QString url = server.url(isHd ? QStringLiteral("/hd.jpg") : QStringLiteral("/small.jpg"));
        const QString data = dir.filePath(QStringLiteral("Data-%1-%2").arg(c.width).arg(c.windows));
        QList<BenchCatalog::Camlet> camlets;
        for (int i = 0; i < c.windows; ++i)
            camlets.append({QStringLiteral("Camlet %1").arg(i), url, 1});
        BenchCatalog::create(data, camlets);

        // Rounds of floor and viewers in turn: the machine's pace drifts by a
        // tenth or more from one minute to the next, and each side of a round
        // meets the same pace. The round of the median ratio gives the figures.
        const int rounds = c.seconds == seconds ? roundCount : 1;
        std::vector<RunResult> floors, nows;
        const double decode = isHd ? hdDecode : smallDecode;
        const QByteArray size = isHd ? "1920 x 1080" : "640 x 480";
        for (int round = 1; round <= rounds; ++round) {
            floors.push_back(runner.run(QStringLiteral("floor"), c.windows, c.seconds, url, settings, data));
            nows.push_back(runner.run(QStringLiteral("viewers"), c.windows, c.seconds, url, settings, data));
            if (rounds > 1) {
                const RunResult &f = floors.back(), &n = nows.back();
                std::printf("   round %d: CPU per picture %.2f ms, floor %.2f ms, ratio %.2f; %.2f x decode\n", round,
                            n.cpuMsPerPicture, f.cpuMsPerPicture,
                            f.cpuMsPerPicture > 0 ? n.cpuMsPerPicture / f.cpuMsPerPicture : 0,
                            n.cpuMsPerPicture / decode);
            }
        }
        // The round of the median ratio: the two sides of a round met the same pace.
        std::vector<size_t> byRatio(nows.size());
        std::iota(byRatio.begin(), byRatio.end(), size_t(0));
        const auto ratioOf = [&](size_t i) {
            return floors[i].cpuMsPerPicture > 0 ? nows[i].cpuMsPerPicture / floors[i].cpuMsPerPicture : 0;
        };
        std::sort(byRatio.begin(), byRatio.end(), [&](size_t a, size_t b) { return ratioOf(a) < ratioOf(b); });
        const size_t middle = byRatio[byRatio.size() / 2];
        const RunResult floor = floors[middle], now = nows[middle];
        std::printf("-- %s, %d windows, %.0f s: pictures %d (floor %d); CPU per picture %.2f ms = %.2f x decode "
                    "(floor %.2f ms = %.2f x decode)\n",
                    size.constData(), c.windows, c.seconds, now.pictures, floor.pictures, now.cpuMsPerPicture,
                    now.cpuMsPerPicture / decode, floor.cpuMsPerPicture, floor.cpuMsPerPicture / decode);
        const QByteArray cpu = "CPU per picture, " + size + ", " + QByteArray::number(c.windows) + " viewers";
        if (isHd)
            row(cpu.constData(), now.cpuMsPerPicture, decode, "ms (floor: decode only)", 1.5);
        else
            row(cpu.constData(), now.cpuMsPerPicture, floor.cpuMsPerPicture, "ms", 1.25);
        if (isHd) {
            const QByteArray memory = "memory per viewer, " + size + ", " + QByteArray::number(c.windows) + " viewers";
            row(memory.constData(), perWindowMb(now, c.windows), perWindowMb(floor, c.windows), "MB", 1.3);
        }
        if (c.windows == 50 && isHd) {
            std::printf("RSS over %.1f min at 50 HD viewers: %.0f MB after warm-up, %.0f MB at the end, %.0f MB at "
                        "most (floor %.0f, %.0f, %.0f MB)\n",
                        c.seconds / 60, now.startKb / 1024.0, now.endKb / 1024.0, now.maxKb / 1024.0,
                        floor.startKb / 1024.0, floor.endKb / 1024.0, floor.maxKb / 1024.0);
            const double growth = double(now.endKb - now.startKb) / 1024.0;
            const double floorGrowth = double(floor.endKb - floor.startKb) / 1024.0;
            const bool flat = growth <= 0.05 * double(now.startKb) / 1024.0;
            std::printf("RSS growth after warm-up at 50 HD viewers: now %.1f MB, floor %.1f MB (goal: flat, within 5%% "
                        "of the RSS after warm-up)%s\n",
                        growth, floorGrowth, flat ? "" : "  NOT MET");
        }
    }
    return 0;
}
