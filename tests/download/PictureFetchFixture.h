#pragma once

#include "PictureFetch.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// What the download tests share: a unit on a settings file of its own, a
// loopback server, and an observer of what the unit's owner sees.

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}

inline const QByteArray Accept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
inline const QByteArray Agent = "User-Agent: Mozilla/3.0 (compatible)\r\n";

// Generous: a busy machine may take long, a broken download never ends.
inline bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    return QTest::qWaitFor(done, ms);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The request the program sends for a target to a host, with any extra
// header lines before the empty line.
inline QByteArray requestFor(const QByteArray &target, const QByteArray &host, const QByteArray &extra = {})
{
    return "GET " + target + " HTTP/1.0\r\n" + Accept + Agent + "Host: " + host + "\r\nPragma: no-cache\r\n" + extra +
           "\r\n";
}

// A loopback port that nothing listens on.
inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A self-signed certificate for 127.0.0.1, made with openssl; empty when
// openssl is missing.
inline QSslConfiguration makeTlsConfiguration(const QString &folder, QString *certPath)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return {};
    *certPath = folder + QStringLiteral("/cert.pem");
    const QString keyPath = folder + QStringLiteral("/key.pem");
    QProcess make;
    make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                         QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                         QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), *certPath});
    if (!make.waitForFinished(60000) || make.exitCode() != 0)
        return {};
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return {};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate::fromPath(*certPath).value(0));
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    return tls;
}

// What the owner of a download sees, in the order it sees it.
struct Observer
{
    QStringList statuses;
    QStringList events; // "docEnd", "finished"
    int documentEnds = 0;
    bool ended = false;
    bool success = false;
    QString failure;
    QByteArray keptBody; // the body in memory at the document end, when kept

    void watch(PictureFetch &fetch)
    {
        QObject::connect(&fetch, &PictureFetch::statusText, [this](const QString &t) { statuses << t; });
        QObject::connect(&fetch, &PictureFetch::documentEnd, [this, &fetch] {
            keptBody = fetch.body();
            ++documentEnds;
            events << QStringLiteral("docEnd");
        });
        QObject::connect(&fetch, &PictureFetch::finished, [this](bool ok, const QString &text) {
            ended = true;
            success = ok;
            failure = text;
            events << QStringLiteral("finished");
        });
    }
    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }
};

class PictureFetchTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (QCoreApplication::instance())
            return;
        // Never reach the real user's keyring or settings from a test.
        static QTemporaryDir config;
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        static int argc = 1;
        static char name[] = "picture-fetch-test";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        setProxy(false);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    void setProxy(bool use, const QString &host = {}, quint16 port = 0, const QString &user = {},
                  const QString &password = {})
    {
        Registry store(settings);
        Registry::Key registry = store.openKey(QString::fromLatin1(SettingsKeys::Proxy), true);
        ASSERT_TRUE(registry.isOpen());
        registry.writeBool(QStringLiteral("UseProxy"), use);
        if (use) {
            registry.writeString(QStringLiteral("Server"), host);
            registry.writeString(QStringLiteral("Port"), QString::number(port));
            registry.writeString(QStringLiteral("User"), user);
            registry.writeString(QStringLiteral("Password"), password);
        }
    }

    std::unique_ptr<PictureFetch> makeFetch()
    {
        auto fetch = std::make_unique<PictureFetch>(nullptr, settings);
        fetch->setStallTimeout(3000);
        fetch->setConnectTimeout(3000);
        return fetch;
    }

    // Runs one download to its end and returns what its owner saw.
    Observer run(const QString &url, const std::function<void(PictureFetch &)> &configure = {})
    {
        auto fetch = makeFetch();
        if (configure)
            configure(*fetch);
        Observer seen;
        seen.watch(*fetch);
        fetch->start(url, path(QStringLiteral("pic.jpg")));
        EXPECT_TRUE(fetch->isRunning());
        EXPECT_TRUE(waitFor([&] { return seen.ended; })) << "no end for " << url.toStdString();
        EXPECT_FALSE(fetch->isRunning());
        return seen;
    }

    // Runs a download of "/barrier" on the unit to its end: a known request
    // after which whatever the unit or the server still had to do from
    // before has been done, so a test can show that nothing more came.
    void runBarrier(PictureFetch &fetch)
    {
        server.setReply(TestHttpServer::Reply::http(200, "OK", {}, "barrier"));
        bool ended = false;
        const QMetaObject::Connection watch =
            QObject::connect(&fetch, &PictureFetch::finished, [&ended](bool ok, const QString &failure) {
                EXPECT_TRUE(ok) << failure.toStdString();
                ended = true;
            });
        fetch.start(server.url(QStringLiteral("/barrier")), path(QStringLiteral("barrier.jpg")));
        const bool done = waitFor([&ended] { return ended; });
        QObject::disconnect(watch);
        ASSERT_TRUE(done) << "the barrier download did not end";
        ASSERT_FALSE(server.requests().isEmpty());
        EXPECT_TRUE(server.requests().last().startsWith("GET /barrier HTTP/1.0\r\n"));
        EXPECT_EQ(readFile(path(QStringLiteral("barrier.jpg"))), QByteArray("barrier"));
    }
    // Every connection the server accepted has ended.
    bool allConnectionsEnded() const { return server.closedCount() == server.connectionCount(); }

    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("settings.sqlite"));
    TestHttpServer server;
};
