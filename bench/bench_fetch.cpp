// How much the event-loop download unit costs per picture compared with
// libcurl's easy interface doing the same loopback downloads alone.
//
// A 200 KB picture is served from 127.0.0.1 by a small server on threads of
// its own (the easy interface blocks, so the server must not share its loop).
// Measured: 500 downloads one after the other, and rounds of 50 at once.

#include "PictureFetch.h"
#include "Registry.h"
#include "SettingsKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int PictureBytes = 200 * 1024;
constexpr int Sequential = 500;
constexpr int AtOnce = 50;
constexpr int Rounds = 10;

// Answers every connection on a thread of its own: reads the request head,
// sends the picture, closes.
class PictureServer
{
public:
    PictureServer()
    {
        m_response = "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(PictureBytes) +
                     "\r\n\r\n" + std::string(PictureBytes, '\xAB');
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listener, 256);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~PictureServer()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_acceptor.join();
    }
    int port() const { return m_port; }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::thread([this, fd] { serve(fd); }).detach();
        }
    }
    void serve(int fd)
    {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            head.append(buffer, size_t(n));
        }
        size_t sent = 0;
        while (sent < m_response.size()) {
            const ssize_t n = ::write(fd, m_response.data() + sent, m_response.size() - sent);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        ::shutdown(fd, SHUT_WR);
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    }

    std::string m_response;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
};

size_t discardToFile(char *data, size_t size, size_t count, void *file)
{
    return std::fwrite(data, size, count, static_cast<FILE *>(file));
}

// The floor: one blocking easy transfer into a file.
bool easyDownload(const std::string &url, const std::string &target)
{
    FILE *file = std::fopen(target.c_str(), "wb");
    if (!file)
        return false;
    CURL *easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discardToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    const bool ok = curl_easy_perform(easy) == CURLE_OK;
    curl_easy_cleanup(easy);
    std::fclose(file);
    return ok;
}

double easySequential(const std::string &url, const QString &folder)
{
    const std::string target = (folder + QStringLiteral("/easy.jpg")).toStdString();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Sequential; ++i) {
        if (!easyDownload(url, target))
            std::fprintf(stderr, "easy download failed\n");
    }
    return double(clock.nsecsElapsed()) / 1e6 / Sequential;
}

double easyAtOnce(const std::string &url, const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < Rounds; ++round) {
        std::vector<std::thread> threads;
        for (int i = 0; i < AtOnce; ++i) {
            const std::string target = (folder + QStringLiteral("/easy%1.jpg").arg(i)).toStdString();
            threads.emplace_back([&url, target] { easyDownload(url, target); });
        }
        for (auto &t : threads)
            t.join();
    }
    return double(clock.nsecsElapsed()) / 1e6 / (Rounds * AtOnce);
}

double fetchSequential(const QString &url, const QString &folder, const QString &settings)
{
    PictureFetch fetch(nullptr, settings);
    int done = 0;
    int failures = 0;
    const QString target = folder + QStringLiteral("/fetch.jpg");
    QEventLoop loop;
    QObject::connect(&fetch, &PictureFetch::finished, [&](bool ok, const QString &) {
        failures += ok ? 0 : 1;
        if (++done == Sequential)
            loop.quit();
        else
            fetch.start(url, target);
    });
    QElapsedTimer clock;
    clock.start();
    fetch.start(url, target);
    loop.exec();
    if (failures)
        std::fprintf(stderr, "%d downloads failed\n", failures);
    return double(clock.nsecsElapsed()) / 1e6 / Sequential;
}

double fetchAtOnce(const QString &url, const QString &folder, const QString &settings)
{
    std::vector<std::unique_ptr<PictureFetch>> fetches;
    for (int i = 0; i < AtOnce; ++i)
        fetches.push_back(std::make_unique<PictureFetch>(nullptr, settings));
    int failures = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < Rounds; ++round) {
        int done = 0;
        QEventLoop loop;
        std::vector<QMetaObject::Connection> connections;
        for (int i = 0; i < AtOnce; ++i) {
            connections.push_back(QObject::connect(fetches[i].get(), &PictureFetch::finished, [&](bool ok) {
                failures += ok ? 0 : 1;
                if (++done == AtOnce)
                    loop.quit();
            }));
            fetches[i]->start(url, folder + QStringLiteral("/fetch%1.jpg").arg(i));
        }
        loop.exec();
        for (auto &c : connections)
            QObject::disconnect(c);
    }
    if (failures)
        std::fprintf(stderr, "%d downloads failed\n", failures);
    return double(clock.nsecsElapsed()) / 1e6 / (Rounds * AtOnce);
}

// What every start pays for reading the proxy settings afresh.
double settingsRead(const QString &settings)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Sequential; ++i) {
        Registry registry(settings);
        registry.openKey(QString::fromLatin1(SettingsKeys::Proxy), true).readBool(QStringLiteral("UseProxy"));
    }
    return double(clock.nsecsElapsed()) / 1e6 / Sequential;
}

} // namespace

int main(int argc, char **argv)
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("settings.sqlite"));
    {
        Registry store(settings);
        store.openKey(QString::fromLatin1(SettingsKeys::Proxy), true).writeBool(QStringLiteral("UseProxy"), false);
    }

    PictureServer server;
    const QString url = QStringLiteral("http://127.0.0.1:%1/cam.jpg").arg(server.port());
    const std::string easyUrl = url.toStdString();

    // Warm up both paths (page cache, first connections), then take the best
    // of interleaved trials: the machine is shared, so single runs are noisy.
    easySequential(easyUrl, folder.path());
    constexpr int Trials = 3;
    double easyOne = 1e9, fetchOne = 1e9, easyMany = 1e9, fetchMany = 1e9, settingsOnly = 1e9;
    for (int trial = 0; trial < Trials; ++trial) {
        easyOne = std::min(easyOne, easySequential(easyUrl, folder.path()));
        fetchOne = std::min(fetchOne, fetchSequential(url, folder.path(), settings));
        easyMany = std::min(easyMany, easyAtOnce(easyUrl, folder.path()));
        fetchMany = std::min(fetchMany, fetchAtOnce(url, folder.path(), settings));
        settingsOnly = std::min(settingsOnly, settingsRead(settings));
    }

    std::printf("picture of %d bytes from 127.0.0.1, time per picture (best of %d trials)\n", PictureBytes, Trials);
    std::printf("%-28s %10s %10s %8s\n", "", "PictureFetch", "easy (floor)", "ratio");
    std::printf("%-28s %9.3f ms %9.3f ms %7.2fx\n", "500 one after the other", fetchOne, easyOne, fetchOne / easyOne);
    std::printf("%-28s %9.3f ms %9.3f ms %7.2fx\n", "50 at once (10 rounds)", fetchMany, easyMany,
                fetchMany / easyMany);
    std::printf("of which reading the proxy settings at each start: %.3f ms\n", settingsOnly);
    curl_global_cleanup();
    return 0;
}
