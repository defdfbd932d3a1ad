// How much the event-loop download unit costs per picture compared with
// libcurl's easy interface doing the same loopback downloads alone.
//
// A 200 KB picture is served from 127.0.0.1 by the benchmarks' server, which
// answers on threads of a process of its own (the easy interface blocks, so the
// server must not share its loop).
// Measured: 500 downloads one after the other, and rounds of 50 at once.

#include "BenchServer.h"
#include "PictureFetch.h"
#include "Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <algorithm>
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
        registry.openKey(Settings::UseProxy.keyPath(), true).read(Settings::UseProxy);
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
        store.openKey(Settings::UseProxy.keyPath(), true).write(Settings::UseProxy, false);
    }

    {
        QFile picture(folder.filePath(QStringLiteral("www/cam.jpg")));
        QDir().mkpath(folder.filePath(QStringLiteral("www")));
        picture.open(QIODevice::WriteOnly);
        picture.write(QByteArray(PictureBytes, '\xAB'));
    }
    const BenchServer server(folder.filePath(QStringLiteral("www")));
    const QString url = server.url(QStringLiteral("/cam.jpg"));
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
