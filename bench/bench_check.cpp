// How close the camlet check comes to the time its politeness limits impose.
//
// 2,000 camlets on 20 hosts (127.0.0.1 ... 127.0.0.20, all the loopback),
// each answering after 100 ms with a small JPEG, checked with the default
// limits (2 per host, 16 in all). The floor is a bare libcurl multi loop that
// keeps the same limits and only reads the bodies; the check also reads the
// proxy settings per request, decodes each picture at 1/8 and hashes it.
// The check is measured twice: on its own, and as `glimmerscope --check`
// runs it, with the camlets read from a catalogue file on disk, a line per
// camlet written to a file, and the results stored back in the catalogue
// with SQLite's full fsyncs.
// A server process of its own answers each connection on a thread.

#include "BenchCatalog.h"
#include "CamletChecker.h"
#include "CheckCommand.h"
#include "JpegEncoder.h"
#include "Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchMeasure.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Camlets = 2000;
constexpr int Hosts = 20;
constexpr int AnswerAfterMs = 100;
constexpr int PerHost = 2;
constexpr int Total = 16;

// Forks a server on 0.0.0.0 that answers every request after the pause.
pid_t startServer(const QByteArray &picture, quint16 *port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener, 512);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    *port = ntohs(address.sin_port);
    const std::string reply =
        "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(picture.size()) +
        "\r\n\r\n" + picture.toStdString();
    const pid_t child = ::fork();
    if (child != 0) {
        ::close(listener);
        return child;
    }
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::thread([connection, &reply] {
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(AnswerAfterMs));
            size_t sent = 0;
            while (sent < reply.size()) {
                const ssize_t n = ::write(connection, reply.data() + sent, reply.size() - sent);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            ::close(connection);
        }).detach();
    }
}

std::string urlOf(int i, quint16 port)
{
    return "http://127.0.0." + std::to_string(1 + i % Hosts) + ":" + std::to_string(port) + "/cam" + std::to_string(i) +
           ".jpg";
}

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// The floor: libcurl's multi interface alone, with the same limits.
double bareMultiMs(quint16 port)
{
    std::map<int, std::deque<std::string>> queues;
    for (int i = 0; i < Camlets; ++i)
        queues[i % Hosts].push_back(urlOf(i, port));
    std::map<int, int> running;
    std::map<CURL *, int> hostOf;
    CURLM *multi = curl_multi_init();
    int active = 0, done = 0, nextHost = 0;
    const auto begin = std::chrono::steady_clock::now();
    while (done < Camlets) {
        // Round robin over the hosts, so that all of them run out together
        // and the per-host limit never idles the end of the run.
        for (int tried = 0; tried < Hosts && active < Total; ++tried) {
            const int host = nextHost;
            nextHost = (nextHost + 1) % Hosts;
            auto &queue = queues[host];
            if (queue.empty() || running[host] >= PerHost)
                continue;
            CURL *easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, queue.front().c_str());
            curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
            curl_multi_add_handle(multi, easy);
            queue.pop_front();
            hostOf[easy] = host;
            ++running[host];
            ++active;
            tried = -1; // a start: go round once more
        }
        int still = 0;
        curl_multi_perform(multi, &still);
        int left = 0;
        bool ended = false;
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL *easy = message->easy_handle;
            --running[hostOf[easy]];
            hostOf.erase(easy);
            --active;
            ++done;
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            ended = true;
        }
        // A place came free: fill it before waiting again.
        if (!ended)
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_cleanup(multi);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

double checkMs(quint16 port, const QString &settings, int *ok, long *rssGrowthKb)
{
    std::vector<CamletHealth::Camlet> camlets;
    for (int i = 0; i < Camlets; ++i)
        camlets.push_back({i + 1, QStringLiteral("cam%1").arg(i), QString::fromStdString(urlOf(i, port))});
    CamletChecker::Options options;
    options.settingsFile = settings;
    CamletChecker checker(options);
    QEventLoop loop;
    long rssAtQuarter = 0;
    QObject::connect(&checker, &CamletChecker::resultReady, &loop, [&](const CamletHealth::Result &r) {
        *ok += r.status == CamletHealth::Status::Ok ? 1 : 0;
        if (checker.done() == Camlets / 4)
            rssAtQuarter = BenchMeasure::rssKb();
    });
    QObject::connect(&checker, &CamletChecker::finished, &loop, &QEventLoop::quit);
    const auto begin = std::chrono::steady_clock::now();
    checker.start(camlets);
    loop.exec();
    *rssGrowthKb = BenchMeasure::rssKb() - rssAtQuarter;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// The command line's check: a catalogue on disk (beside the build, not in a
// memory file system), its results stored there as the user's would be.
double commandMs(quint16 port, const QString &settings, int *status)
{
    QTemporaryDir disk(QDir::currentPath() + QStringLiteral("/bench-check-XXXXXX"));
    QList<BenchCatalog::Camlet> camlets;
    for (int i = 0; i < Camlets; ++i)
        camlets.push_back({QStringLiteral("cam%1").arg(i), QString::fromStdString(urlOf(i, port))});
    BenchCatalog::create(disk.path(), camlets);
    QFile lines(disk.filePath(QStringLiteral("check.txt")));
    QFile summary(disk.filePath(QStringLiteral("summary.txt")));
    if (!lines.open(QIODevice::WriteOnly) || !summary.open(QIODevice::WriteOnly))
        return 0;
    QTextStream out(&lines);
    QTextStream err(&summary);
    CamletChecker::Options options;
    options.settingsFile = settings;
    const auto begin = std::chrono::steady_clock::now();
    *status = CheckCommand::run(disk.path(), QString(), options, out, err);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_ALL);
    const QString settings = config.filePath(QStringLiteral("settings.sqlite"));
    Registry(settings).writeDefaults();

    const QByteArray picture = JpegEncoder::encode(
        320, 240, {}, [](int x, int y, JSAMPLE *p) { p[0] = JSAMPLE(x), p[1] = JSAMPLE(y), p[2] = JSAMPLE(x + y); });
    quint16 port = 0;
    const pid_t server = startServer(picture, &port);

    const double limit = double(Camlets) / Total * AnswerAfterMs;
    const double floor = bareMultiMs(port);
    int ok = 0;
    long rssGrowth = 0;
    const double check = checkMs(port, settings, &ok, &rssGrowth);
    int status = -1;
    const double command = commandMs(port, settings, &status);
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);

    std::printf("%d camlets on %d hosts answering after %d ms, %d per host, %d in all\n", Camlets, Hosts, AnswerAfterMs,
                PerHost, Total);
    std::printf("the limits alone: %.0f ms\n", limit);
    std::printf("floor (bare libcurl multi loop): %.0f ms\n", floor);
    std::printf("camlet check: %.0f ms (%d ok), resident memory from a quarter to the end: %+ld KB\n", check, ok,
                rssGrowth);
    std::printf("ratio check / floor: %.3f (goal <= 1.3)\n", check / floor);
    std::printf("the command line's check, results stored in the catalogue on disk: %.0f ms (exit status %d)\n",
                command, status);
    std::printf("ratio command-line check / floor: %.3f (goal <= 1.3)\n", command / floor);
    return 0;
}
