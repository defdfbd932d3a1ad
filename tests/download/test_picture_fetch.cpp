#include "PictureFetch.h"
#include "PictureFetchError.h"
#include "Registry.h"
#include "SettingsError.h"
#include "SettingsKeys.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <ostream>

// Readable failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}

namespace {

const QByteArray Accept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
const QByteArray Agent = "User-Agent: Mozilla/3.0 (compatible)\r\n";

// Generous: a busy machine may take long, a broken download never ends.
bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    return QTest::qWaitFor(done, ms);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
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

    void watch(PictureFetch &fetch)
    {
        QObject::connect(&fetch, &PictureFetch::statusText, [this](const QString &t) { statuses << t; });
        QObject::connect(&fetch, &PictureFetch::documentEnd, [this] {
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

    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("settings.sqlite"));
    TestHttpServer server;
};

QByteArray requestFor(const QByteArray &target, const QByteArray &host, const QByteArray &extra = {})
{
    return "GET " + target + " HTTP/1.0\r\n" + Accept + Agent + "Host: " + host + "\r\nPragma: no-cache\r\n" + extra +
           "\r\n";
}

TEST_F(PictureFetchTest, requestCarriesExactlyTheProgramsHeaderLines)
{
    const QByteArray port = QByteArray::number(server.port());
    const struct
    {
        QByteArray url;
        QByteArray expected;
    } cases[] = {
        {"http://127.0.0.1:" + port, requestFor("/", "127.0.0.1")},
        {"http://127.0.0.1:" + port + "/cams/../pic.jpg?size=big#top",
         requestFor("/cams/../pic.jpg?size=big", "127.0.0.1")},
        {"HTTP://localhost:" + port + "/a.jpg", requestFor("/a.jpg", "localhost")},
        {"http://joe:s%40cret@127.0.0.1:" + port + "/p.jpg",
         requestFor("/p.jpg", "127.0.0.1", "Authorization: Basic " + QByteArray("joe:s@cret").toBase64() + "\r\n")},
        {"http://joe@127.0.0.1:" + port + "/p.jpg",
         requestFor("/p.jpg", "127.0.0.1", "Authorization: Basic " + QByteArray("joe:").toBase64() + "\r\n")},
    };
    for (const auto &c : cases) {
        const qsizetype before = server.requests().size();
        const Observer seen = run(QString::fromLatin1(c.url));
        EXPECT_TRUE(seen.success) << c.url.toStdString() << ": " << seen.failure.toStdString();
        ASSERT_EQ(server.requests().size(), before + 1) << c.url.toStdString();
        EXPECT_EQ(server.requests().last().toStdString(), c.expected.toStdString());
    }
}

TEST_F(PictureFetchTest, progressTextsFollowEachPiece)
{
    const QByteArray half(1024, 'x');
    const struct
    {
        QByteArray lengthHeader;
        QStringList progress;
    } cases[] = {
        {"Content-Length: 2048\r\n", {"1024 bytes of total 2048 recieved", "2048 bytes of total 2048 recieved"}},
        {"content-length:   2048  \r\n", {"1024 bytes of total 2048 recieved", "2048 bytes of total 2048 recieved"}},
        {"", {"1024 bytes recieved", "2048 bytes recieved"}},
    };
    for (const auto &c : cases) {
        // The second half goes out once the first has been reported, so the
        // two cannot arrive as one piece however busy the machine is.
        int texts = 0;
        TestHttpServer::Reply reply;
        reply.then("HTTP/1.1 200 OK\r\n" + c.lengthHeader + "\r\n")
            .then(half, 20)
            .thenWhen([&] { return texts >= 2; }, half);
        server.setReply(reply);
        const Observer seen = run(server.url(QStringLiteral("/pic.jpg")), [&](PictureFetch &f) {
            QObject::connect(&f, &PictureFetch::statusText, [&] { ++texts; });
        });
        EXPECT_TRUE(seen.success);
        EXPECT_EQ(seen.statuses, QStringList{"Connecting..."} + c.progress);
        EXPECT_EQ(seen.events, (QStringList{"docEnd", "finished"}));
        EXPECT_EQ(readFile(path("pic.jpg")), half + half);
    }
}

TEST_F(PictureFetchTest, bodyRunsUntilTheServerCloses)
{
    const struct
    {
        int announced;
        QByteArray body;
    } cases[] = {
        {10, QByteArray(30, 'a')},  // more than announced: all of it is kept
        {100, QByteArray(40, 'b')}, // closed early: what came is the picture
    };
    for (const auto &c : cases) {
        server.setReply(
            TestHttpServer::Reply::http(200, "OK", {"Content-Length: " + QByteArray::number(c.announced)}, c.body));
        const Observer seen = run(server.url(QStringLiteral("/p.jpg")));
        EXPECT_TRUE(seen.success);
        EXPECT_EQ(seen.documentEnds, 1);
        EXPECT_EQ(readFile(path("pic.jpg")), c.body);
        EXPECT_EQ(seen.lastStatus(),
                  QStringLiteral("%1 bytes of total %2 recieved").arg(c.body.size()).arg(c.announced));
    }
}

TEST_F(PictureFetchTest, errorAnswersFailWithTheirReasonAndWriteNothing)
{
    const struct
    {
        int code;
        QByteArray reason;
        QString status;
    } cases[] = {
        {404, "Not Found", "File not found"},
        {404, "Not found", "Not found"},
        {500, "Internal Server Error", "Internal Server Error"},
        {401, "Unauthorized", "Unauthorized"},
    };
    for (const auto &c : cases) {
        server.setReply(TestHttpServer::Reply::http(c.code, c.reason, {"Content-Length: 9"}, "<h1>x</h1>"));
        const Observer seen = run(server.url(QStringLiteral("/gone.jpg")));
        EXPECT_FALSE(seen.success);
        EXPECT_EQ(seen.failure, QString::fromLatin1(c.reason));
        EXPECT_EQ(seen.lastStatus(), c.status);
        EXPECT_EQ(seen.events, QStringList{"finished"});
        EXPECT_EQ(readFile(path("pic.jpg")), QByteArray());
    }
}

TEST_F(PictureFetchTest, statusLineWithoutReasonPhraseFailsWithAnEmptyText)
{
    for (const QByteArray &statusLine : {QByteArray("HTTP/1.0 404"), QByteArray("HTTP/1.1 503 ")}) {
        TestHttpServer::Reply reply;
        reply.then(statusLine + "\r\nContent-Length: 4\r\n\r\ngone");
        server.setReply(reply);
        const Observer seen = run(server.url(QStringLiteral("/gone.jpg")));
        EXPECT_FALSE(seen.success) << statusLine.toStdString();
        EXPECT_EQ(seen.failure, QString());
        EXPECT_EQ(seen.statuses, (QStringList{"Connecting...", ""}));
        EXPECT_EQ(seen.documentEnds, 0);
    }
}

TEST_F(PictureFetchTest, controlCharactersFromTheServerAreDropped)
{
    const struct
    {
        QByteArray reason;
        QString failure;
    } cases[] = {
        {"x\x1b[2J\x1b]0;owned\x07y", "x[2J]0;ownedy"},
        {"Bad\tGate\x7fway", "BadGateway"},
        {"Latin \x85\x9b\xe9t\xe9", QString::fromUtf8("Latin \xc3\xa9t\xc3\xa9")},
        {"<b>x</b><img src=\"/local/file.jpg\">", "<b>x</b><img src=\"/local/file.jpg\">"},
    };
    for (const auto &c : cases) {
        server.setReply(TestHttpServer::Reply::http(500, c.reason));
        const Observer seen = run(server.url(QStringLiteral("/pic.jpg")));
        EXPECT_EQ(seen.failure, c.failure);
        EXPECT_EQ(seen.lastStatus(), c.failure);
    }
}

TEST_F(PictureFetchTest, bodyPastTheLimitEndsTheDownloadAndItsFileGoes)
{
    EXPECT_EQ(PictureFetch::tooLargeText(PictureFetch::DefaultMaxBodyBytes),
              QStringLiteral("Picture larger than 64 MB"));
    EXPECT_EQ(PictureFetch::DefaultMaxBodyBytes, 64 * 1024 * 1024);
    const QByteArray piece(1000, 'z');
    TestHttpServer::Reply endless = TestHttpServer::Reply::http(200, "OK");
    for (int i = 0; i < 200; ++i)
        endless.then(piece, 5);
    endless.closeAtEnd = false; // and then it would go on for ever
    const struct
    {
        TestHttpServer::Reply reply;
        qint64 limit;
        bool success;
        QString failure;
    } cases[] = {
        {TestHttpServer::Reply::http(200, "OK", {}, QByteArray(30000, 'a')), 10000, false,
         "Picture larger than 10000 bytes"},
        {endless, 2 * 1024 * 1024 / 64, false, "Picture larger than 32768 bytes"},
        {TestHttpServer::Reply::http(200, "OK", {}, QByteArray(10000, 'b')), 10000, true, ""},
    };
    for (const auto &c : cases) {
        server.setReply(c.reply);
        const Observer seen = run(server.url(QStringLiteral("/pic.jpg")), [&](PictureFetch &f) {
            f.setMaxBodySize(c.limit);
            f.setStallTimeout(30000);
        });
        EXPECT_EQ(seen.success, c.success);
        EXPECT_EQ(seen.failure, c.failure);
        if (c.success) {
            EXPECT_EQ(readFile(path("pic.jpg")).size(), c.limit);
        } else {
            EXPECT_EQ(seen.lastStatus(), c.failure);
            EXPECT_EQ(seen.documentEnds, 0);
            EXPECT_FALSE(QFile::exists(path("pic.jpg")));
        }
    }
}

TEST_F(PictureFetchTest, headerTricklingInIsNoSilence)
{
    // One byte every 100 ms: no whole header line arrives within the stall
    // time-out, yet the server is never silent for that long.
    const QByteArray head = "HTTP/1.0 200 OK\r\nX-Slow: yes\r\n\r\n";
    TestHttpServer::Reply reply;
    for (char c : head)
        reply.then(QByteArray(1, c), 100);
    reply.then("slow picture", 100);
    server.setReply(reply);
    const Observer seen = run(server.url(QStringLiteral("/pic.jpg")), [](PictureFetch &f) { f.setStallTimeout(1000); });
    EXPECT_TRUE(seen.success) << seen.failure.toStdString();
    EXPECT_EQ(readFile(path("pic.jpg")), QByteArray("slow picture"));
}

TEST_F(PictureFetchTest, oversizedHeaderIsNamedAsSuch)
{
    const QByteArray longLine = "X-Long: " + QByteArray(300 * 1024, 'h');
    QList<QByteArray> many;
    for (int i = 0; i < 4000; ++i)
        many << "X-Many-" + QByteArray::number(i) + ": " + QByteArray(100, 'm');
    for (const QList<QByteArray> &headers : {QList<QByteArray>{longLine}, many}) {
        server.setReply(TestHttpServer::Reply::http(200, "OK", headers, "body"));
        const Observer seen = run(server.url(QStringLiteral("/pic.jpg")));
        EXPECT_FALSE(seen.success);
        EXPECT_EQ(seen.failure, QStringLiteral("The header of the server's reply is too large"));
        EXPECT_EQ(seen.documentEnds, 0);
    }
}

TEST_F(PictureFetchTest, pathAndQueryGoOutAsWritten)
{
    const QString origin = server.url();
    const struct
    {
        QString url;
        QByteArray target;
        QString note;
    } cases[] = {
        {origin + QStringLiteral("/my cams/now.jpg?size=big one"), "/my cams/now.jpg?size=big one", ""},
        {origin + QString::fromUtf8("/k\xc3\xa4mera/\xc3\xa9t\xc3\xa9.jpg?ort=M\xc3\xbcnchen"),
         "/k\xc3\xa4mera/\xc3\xa9t\xc3\xa9.jpg?ort=M\xc3\xbcnchen", ""},
        {origin + QStringLiteral("/a/%41%zz/../b.jpg?q=%20x"), "/a/%41%zz/../b.jpg?q=%20x", ""},
        {origin + QStringLiteral("/a.jpg\r\nX-Injected: 1"), "/a.jpg%0D%0AX-Injected: 1",
         "Sent percent-encoded, as they cannot be sent as written: CR, LF"},
    };
    for (const auto &c : cases) {
        auto fetch = makeFetch();
        Observer seen;
        seen.watch(*fetch);
        fetch->start(c.url, path(QStringLiteral("pic.jpg")));
        ASSERT_TRUE(waitFor([&] { return seen.ended; }));
        EXPECT_TRUE(seen.success) << seen.failure.toStdString();
        ASSERT_FALSE(server.requests().isEmpty());
        EXPECT_EQ(server.requests().last().toStdString(), requestFor(c.target, "127.0.0.1").toStdString());
        EXPECT_EQ(fetch->sentTarget(), c.target);
        EXPECT_EQ(fetch->targetNote(), c.note);
    }

    // Through a proxy the whole address goes out the same way.
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.listen());
    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port());
    const Observer viaProxy = run(origin + QStringLiteral("/my cams/now.jpg?size=big one"));
    EXPECT_TRUE(viaProxy.success) << viaProxy.failure.toStdString();
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests().first().toStdString(),
              requestFor(origin.toLatin1() + "/my cams/now.jpg?size=big one", "127.0.0.1").toStdString());
}

TEST_F(PictureFetchTest, emptyGoodAnswerEndsWithoutDocumentEnd)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Length: 0"}));
    const Observer seen = run(server.url(QStringLiteral("/p.jpg")));
    EXPECT_TRUE(seen.success);
    EXPECT_EQ(seen.documentEnds, 0);
    EXPECT_EQ(seen.statuses, QStringList{"Connecting..."});
    EXPECT_TRUE(QFile::exists(path("pic.jpg")));
}

TEST_F(PictureFetchTest, malformedStatusLineFails)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, "body"));
    server.setScript([](const QByteArray &) {
        TestHttpServer::Reply r;
        r.then("HTTP/2 200 OK\r\n\r\nbody");
        return r;
    });
    const Observer seen = run(server.url(QStringLiteral("/p.jpg")));
    EXPECT_FALSE(seen.success);
    EXPECT_EQ(seen.failure, QStringLiteral("Invalid response from server"));
    EXPECT_EQ(seen.documentEnds, 0);
}

TEST_F(PictureFetchTest, redirectIsFollowedAndOnlyTheFinalBodyWritten)
{
    TestHttpServer other;
    ASSERT_TRUE(other.listen());
    other.setScript([](const QByteArray &request) {
        if (request.startsWith("GET /final.jpg "))
            return TestHttpServer::Reply::http(200, "OK", {}, "final picture");
        return TestHttpServer::Reply::http(302, "Found", {"Location: /final.jpg"}, "moved, next hop");
    });
    server.setReply(TestHttpServer::Reply::http(302, "Found", {"LOCATION: " + other.url("/hop").toLatin1()},
                                                "moved away, this is not the picture"));
    const Observer seen = run(server.url(QStringLiteral("/pic.jpg")));
    EXPECT_TRUE(seen.success) << seen.failure.toStdString();
    EXPECT_EQ(readFile(path("pic.jpg")), QByteArray("final picture"));
    ASSERT_EQ(other.requests().size(), 2);
    EXPECT_EQ(other.requests().at(1), requestFor("/final.jpg", "127.0.0.1"));
    EXPECT_EQ(seen.statuses, (QStringList{"Connecting...", "13 bytes recieved"}));
}

TEST_F(PictureFetchTest, redirectChainEndsAfterTwentyHops)
{
    for (int hops : {PictureFetch::MaxRedirects, PictureFetch::MaxRedirects + 1}) {
        server.setScript([](const QByteArray &request) {
            // "/r/<n>" sends on to "/r/<n-1>"; "/r/0" is the picture.
            const int n = request.mid(7, request.indexOf(' ', 4) - 7).toInt();
            if (n == 0)
                return TestHttpServer::Reply::http(200, "OK", {}, "end of the chain");
            return TestHttpServer::Reply::http(301, "Moved", {"Location: /r/" + QByteArray::number(n - 1)});
        });
        const Observer seen = run(server.url(QStringLiteral("/r/%1").arg(hops)));
        if (hops <= PictureFetch::MaxRedirects) {
            EXPECT_TRUE(seen.success) << seen.failure.toStdString();
            EXPECT_EQ(readFile(path("pic.jpg")), QByteArray("end of the chain"));
        } else {
            EXPECT_FALSE(seen.success);
            EXPECT_EQ(seen.failure, QStringLiteral("Too many redirects (more than 20)"));
            EXPECT_EQ(seen.lastStatus(), seen.failure);
            EXPECT_EQ(readFile(path("pic.jpg")), QByteArray());
        }
    }
}

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST_F(PictureFetchTest, connectionFailuresShowTheirTexts)
{
    const struct
    {
        QString url;
        QString failure;
        QString status;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/pic.jpg").arg(closedPort()), "Connection refused (Error #10061)",
         "Connection refused"},
        {"http://no-such-camlet.invalid/pic.jpg", "can't resolve hostname to IP address",
         "Can't resolve hostname to IP address"},
        {"http://127.0.0.1:99999/pic.jpg", "can't connect: Invalid argument (Error #10022)",
         "can't connect: Invalid argument (Error #10022)"},
        {"ftp://127.0.0.1/pic.jpg", "can't connect: Protocol not supported (Error #10043)",
         "can't connect: Protocol not supported (Error #10043)"},
    };
    for (const auto &c : cases) {
        const Observer seen = run(c.url);
        EXPECT_FALSE(seen.success) << c.url.toStdString();
        EXPECT_EQ(seen.failure, c.failure);
        EXPECT_EQ(seen.statuses, (QStringList{"Connecting...", c.status}));
        EXPECT_EQ(seen.documentEnds, 0);
    }
}

TEST_F(PictureFetchTest, silentServerEndsByStallTimeout)
{
    const struct
    {
        TestHttpServer::Reply reply;
        int documentEnds;
    } cases[] = {
        {TestHttpServer::Reply::silence(), 0},
        {[] {
             auto r = TestHttpServer::Reply::http(200, "OK", {"Content-Length: 100"}, "first bytes");
             r.closeAtEnd = false;
             return r;
         }(),
         0},
    };
    for (const auto &c : cases) {
        server.setReply(c.reply);
        auto fetch = makeFetch();
        fetch->setStallTimeout(300);
        Observer seen;
        seen.watch(*fetch);
        QElapsedTimer clock;
        clock.start();
        fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg")));
        ASSERT_TRUE(waitFor([&] { return seen.ended; }));
        EXPECT_GE(clock.elapsed(), 280);
        EXPECT_FALSE(seen.success);
        EXPECT_EQ(seen.failure, QStringLiteral("No data from the server for 300 ms"));
        EXPECT_EQ(seen.documentEnds, c.documentEnds);
    }
}

// A listener that never accepts, with its queue filled, drops further
// connection attempts: they neither succeed nor get refused.
class FullListener
{
public:
    FullListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listener, 0);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
            m_fillers.push_back(fd);
        }
        QThread::msleep(50);
    }
    ~FullListener()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<int> m_fillers;
};

TEST_F(PictureFetchTest, unansweredConnectionEndsByConnectTimeout)
{
    FullListener full;
    QElapsedTimer clock;
    clock.start();
    const Observer seen = run(QStringLiteral("http://127.0.0.1:%1/pic.jpg").arg(full.port()),
                              [](PictureFetch &f) { f.setConnectTimeout(400); });
    EXPECT_GE(clock.elapsed(), 380);
    EXPECT_FALSE(seen.success);
    EXPECT_EQ(seen.failure, QStringLiteral("Connection timed out (Error #10060)"));
    EXPECT_EQ(seen.lastStatus(), seen.failure);
}

TEST_F(PictureFetchTest, abortDuringTheBodyReportsAfterTheCallerReturns)
{
    TestHttpServer::Reply reply;
    reply.then("HTTP/1.0 200 OK\r\nContent-Length: 4000\r\n\r\n" + QByteArray(1000, 'p'))
        .then(QByteArray(3000, 'q'), 60000);
    server.setReply(reply);
    auto fetch = makeFetch();
    Observer seen;
    seen.watch(*fetch);
    bool handlerReturned = false;
    bool endedInsideHandler = false;
    QObject::connect(fetch.get(), &PictureFetch::statusText, [&](const QString &text) {
        if (!text.endsWith(QLatin1String("recieved")) || handlerReturned)
            return;
        fetch->abort();
        endedInsideHandler = seen.ended;
        EXPECT_TRUE(fetch->isRunning()); // the file stays open until the end is reported
        seen.statuses << QStringLiteral("Update canceled");
        handlerReturned = true;
    });
    QElapsedTimer clock;
    clock.start();
    fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg")));
    ASSERT_TRUE(waitFor([&] { return seen.ended; }));
    EXPECT_LT(clock.elapsed(), 30000); // did not wait for the rest of the body
    EXPECT_FALSE(endedInsideHandler);
    EXPECT_FALSE(seen.success);
    EXPECT_EQ(seen.failure, QStringLiteral("Connection aborted on request"));
    EXPECT_EQ(seen.statuses, (QStringList{"Connecting...", "1000 bytes of total 4000 recieved", "Update canceled",
                                          "Connection aborted"}));
    EXPECT_EQ(seen.events, QStringList{"finished"});
    EXPECT_EQ(readFile(path("pic.jpg")), QByteArray(1000, 'p'));
    // Nothing more arrives later.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(seen.events, QStringList{"finished"});
}

TEST_F(PictureFetchTest, abortBeforeTheConnectionEndsOnlyLater)
{
    server.setReply(TestHttpServer::Reply::silence());
    auto fetch = makeFetch();
    Observer seen;
    seen.watch(*fetch);
    fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg")));
    fetch->abort();
    fetch->abort(); // a second abort changes nothing
    EXPECT_FALSE(seen.ended);
    ASSERT_TRUE(waitFor([&] { return seen.ended; }));
    EXPECT_EQ(seen.statuses, (QStringList{"Connecting...", "Connection aborted"}));
    EXPECT_EQ(seen.failure, QStringLiteral("Connection aborted on request"));
    waitFor([] { return false; }, 200);
    EXPECT_EQ(seen.events, QStringList{"finished"});
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PictureFetchTest, abortWhileIdleDoesNothing)
{
    auto fetch = makeFetch();
    Observer seen;
    seen.watch(*fetch);
    fetch->abort();
    waitFor([] { return false; }, 50);
    EXPECT_TRUE(seen.statuses.isEmpty());
    EXPECT_FALSE(seen.ended);
}

TEST_F(PictureFetchTest, uncreatableTargetFileStopsTheStartWithTheFileSystemsMessage)
{
    auto fetch = makeFetch();
    Observer seen;
    seen.watch(*fetch);
    const QString target = path(QStringLiteral("no-such-folder/pic.jpg"));
    try {
        fetch->start(server.url(QStringLiteral("/pic.jpg")), target);
        FAIL() << "start did not throw";
    } catch (const PictureFetchError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(target));
    }
    EXPECT_FALSE(fetch->isRunning());
    waitFor([] { return false; }, 100);
    EXPECT_TRUE(seen.statuses.isEmpty());
    EXPECT_FALSE(seen.ended);
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(PictureFetchTest, unreadableProxySettingStopsTheStart)
{
    auto fetch = std::make_unique<PictureFetch>(nullptr, path(QStringLiteral("empty.sqlite")));
    Observer seen;
    seen.watch(*fetch);
    EXPECT_THROW(fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg"))), SettingsError);
    EXPECT_FALSE(fetch->isRunning());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("pic.jpg"))));
    EXPECT_TRUE(seen.statuses.isEmpty());
    // The key was closed and the unit is usable once the flag exists.
    Registry store(path(QStringLiteral("empty.sqlite")));
    Registry::Key registry = store.openKey(QString::fromLatin1(SettingsKeys::Proxy), false);
    ASSERT_TRUE(registry.isOpen());
    registry.writeBool(QStringLiteral("UseProxy"), false);
    fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg")));
    EXPECT_TRUE(waitFor([&] { return seen.ended; }));
    EXPECT_TRUE(seen.success);
}

TEST_F(PictureFetchTest, proxyGetsTheWholeAddressAndCredentialsOnlyWithAUser)
{
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.listen());
    proxy.setReply(TestHttpServer::Reply::http(200, "OK", {}, "via proxy"));
    const QByteArray origin = "127.0.0.1:" + QByteArray::number(server.port());
    const struct
    {
        QString user;
        QString password;
        QByteArray authorization;
    } cases[] = {
        {"", "secret", ""},
        {"cam", "", "Proxy-Authorization: Basic " + QByteArray("cam:").toBase64() + "\r\n"},
        {"cam", "pw:1", "Proxy-Authorization: Basic " + QByteArray("cam:pw:1").toBase64() + "\r\n"},
    };
    for (const auto &c : cases) {
        setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), c.user, c.password);
        const Observer seen = run(server.url(QStringLiteral("/cam/pic.jpg?n=1")));
        EXPECT_TRUE(seen.success) << seen.failure.toStdString();
        EXPECT_EQ(readFile(path("pic.jpg")), QByteArray("via proxy"));
        ASSERT_FALSE(proxy.requests().isEmpty());
        EXPECT_EQ(proxy.requests().last().toStdString(),
                  requestFor("http://" + origin + "/cam/pic.jpg?n=1", "127.0.0.1", c.authorization).toStdString());
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PictureFetchTest, proxyStaysInForceAfterUseProxyIsTurnedOff)
{
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.listen());
    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port());
    auto fetch = makeFetch();
    for (int round = 0; round < 2; ++round) {
        Observer seen;
        seen.watch(*fetch);
        fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg")));
        ASSERT_TRUE(waitFor([&] { return seen.ended; }));
        fetch->disconnect();
        setProxy(false);
    }
    EXPECT_EQ(proxy.requests().size(), 2);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(fetch->proxyServer(), QStringLiteral("127.0.0.1"));

    // A fresh unit has no proxy of its own.
    const Observer direct = run(server.url(QStringLiteral("/pic.jpg")));
    EXPECT_TRUE(direct.success);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(PictureFetchTest, unreachableProxyFailsLikeAServer)
{
    setProxy(true, QStringLiteral("proxy.invalid"), 8080);
    EXPECT_EQ(run(server.url()).failure, QStringLiteral("can't resolve hostname to IP address"));
    setProxy(true, QStringLiteral("127.0.0.1"), closedPort());
    EXPECT_EQ(run(server.url()).failure, QStringLiteral("Connection refused (Error #10061)"));
    setProxy(true, QStringLiteral("127.0.0.1"), 0);
    EXPECT_EQ(run(server.url()).failure, QStringLiteral("can't connect: Invalid argument (Error #10022)"));
}

// A real proxy with Basic authorisation, started per test on a free port.
class TinyProxy
{
public:
    bool start(const QString &folder, const QString &user, const QString &password)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
        if (program.isEmpty())
            return false;
        m_port = closedPort();
        const QString config = folder + QStringLiteral("/tinyproxy.conf");
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QStringLiteral("Port %1\nListen 127.0.0.1\nAllow 127.0.0.1\nBasicAuth %2 %3\nTimeout 30\n"
                               "MaxClients 20\nLogLevel Critical\n")
                    .arg(m_port)
                    .arg(user, password)
                    .toLatin1());
        f.close();
        m_process.setProgram(program);
        m_process.setArguments({QStringLiteral("-d"), QStringLiteral("-c"), config});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(3000))
            return false;
        return waitFor([this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            return probe.waitForConnected(100);
        });
    }
    ~TinyProxy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(2000))
                m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
    quint16 port() const { return m_port; }
    bool available() const { return !QStandardPaths::findExecutable(QStringLiteral("tinyproxy")).isEmpty(); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

TEST_F(PictureFetchTest, realProxyWithBasicAuthorisation)
{
    TinyProxy proxy;
    if (!proxy.available())
        GTEST_SKIP() << "tinyproxy is not installed (/usr/bin/tinyproxy); the proxy round trip is not checked";
    ASSERT_TRUE(proxy.start(dir.path(), QStringLiteral("viewer"), QStringLiteral("pass123")));
    server.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Length: 12"}, "real picture"));

    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("viewer"), QStringLiteral("pass123"));
    const Observer good = run(server.url(QStringLiteral("/cam.jpg")));
    EXPECT_TRUE(good.success) << good.failure.toStdString();
    EXPECT_EQ(readFile(path("pic.jpg")), QByteArray("real picture"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().startsWith("GET /cam.jpg HTTP/1.0\r\n"));

    for (const QString &password : {QStringLiteral("wrong"), QString()}) {
        setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("viewer"), password);
        const Observer refused = run(server.url(QStringLiteral("/cam.jpg")));
        EXPECT_FALSE(refused.success);
        EXPECT_EQ(refused.failure, QStringLiteral("Unauthorized"));
        EXPECT_EQ(refused.documentEnds, 0);
    }
    // Without a user no credentials go out at all, and this proxy asks for them.
    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port());
    EXPECT_EQ(run(server.url(QStringLiteral("/cam.jpg"))).failure, QStringLiteral("Proxy Authentication Required"));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(PictureFetchTest, ipv6LiteralHostWorks)
{
    TestHttpServer v6;
    if (!v6.listen(QHostAddress::LocalHostIPv6))
        GTEST_SKIP() << "no IPv6 loopback here";
    v6.setReply(TestHttpServer::Reply::http(200, "OK", {}, "six"));
    const Observer seen = run(v6.url(QStringLiteral("/pic.jpg")));
    EXPECT_TRUE(seen.success) << seen.failure.toStdString();
    EXPECT_EQ(readFile(path("pic.jpg")), QByteArray("six"));
    ASSERT_EQ(v6.requests().size(), 1);
    EXPECT_EQ(v6.requests().first(), requestFor("/pic.jpg", "[::1]"));
}

// A self-signed certificate for 127.0.0.1, made with openssl; empty when
// openssl is missing.
QSslConfiguration makeTlsConfiguration(const QString &folder, QString *certPath)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return {};
    *certPath = folder + QStringLiteral("/cert.pem");
    const QString keyPath = folder + QStringLiteral("/key.pem");
    QProcess make;
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyPath, "-out", *certPath});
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

TEST_F(PictureFetchTest, httpsWorksAndChecksTheCertificate)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed; no test certificate can be made";
    QString certPath;
    const QSslConfiguration tls = makeTlsConfiguration(dir.path(), &certPath);
    ASSERT_FALSE(tls.localCertificate().isNull());

    TestHttpServer secure;
    secure.useTls(tls);
    ASSERT_TRUE(secure.listen());
    secure.setReply(TestHttpServer::Reply::http(200, "OK", {}, "secret picture"));

    const Observer untrusted = run(secure.url(QStringLiteral("/pic.jpg")));
    EXPECT_FALSE(untrusted.success);
    EXPECT_TRUE(untrusted.failure.startsWith(QLatin1String("Server certificate not accepted: ")))
        << untrusted.failure.toStdString();
    EXPECT_EQ(untrusted.lastStatus(), untrusted.failure);
    EXPECT_TRUE(secure.requests().isEmpty());

    const Observer trusted = run(secure.url(QStringLiteral("/pic.jpg")),
                                 [&](PictureFetch &f) { f.setExtraCertificateAuthorities(certPath); });
    EXPECT_TRUE(trusted.success) << trusted.failure.toStdString();
    EXPECT_EQ(readFile(path("pic.jpg")), QByteArray("secret picture"));
    ASSERT_EQ(secure.requests().size(), 1);
    EXPECT_EQ(secure.requests().first(), requestFor("/pic.jpg", "127.0.0.1"));
}

TEST_F(PictureFetchTest, httpsThroughARealProxyTunnel)
{
    TinyProxy proxy;
    if (!proxy.available() || QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "tinyproxy or openssl is not installed; the tunnel is not checked";
    QString certPath;
    const QSslConfiguration tls = makeTlsConfiguration(dir.path(), &certPath);
    ASSERT_FALSE(tls.localCertificate().isNull());
    TestHttpServer secure;
    secure.useTls(tls);
    ASSERT_TRUE(secure.listen());
    secure.setReply(TestHttpServer::Reply::http(200, "OK", {}, "tunnelled picture"));
    ASSERT_TRUE(proxy.start(dir.path(), QStringLiteral("viewer"), QStringLiteral("pass123")));

    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("viewer"), QStringLiteral("pass123"));
    const auto trusted = [&](PictureFetch &f) { f.setExtraCertificateAuthorities(certPath); };
    const Observer good = run(secure.url(QStringLiteral("/cam.jpg?n=1")), trusted);
    EXPECT_TRUE(good.success) << good.failure.toStdString();
    EXPECT_EQ(readFile(path("pic.jpg")), QByteArray("tunnelled picture"));
    // Inside the tunnel the server gets the program's own request, path only
    // and no proxy credentials.
    ASSERT_EQ(secure.requests().size(), 1);
    EXPECT_EQ(secure.requests().first(), requestFor("/cam.jpg?n=1", "127.0.0.1"));

    // The tunnel is refused without the right credentials; nothing reaches
    // the server.
    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("viewer"), QStringLiteral("wrong"));
    const Observer refused = run(secure.url(QStringLiteral("/cam.jpg")), trusted);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.documentEnds, 0);
    EXPECT_EQ(secure.requests().size(), 1);
}

TEST_F(PictureFetchTest, httpsTunnelRequestCarriesTheProxyCredentials)
{
    // A fake proxy records the CONNECT request as it was sent.
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.listen());
    proxy.setReply(TestHttpServer::Reply::http(403, "Forbidden"));
    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("cam"), QStringLiteral("pw"));
    const Observer seen = run(QStringLiteral("https://127.0.0.1:4433/cam.jpg"));
    EXPECT_FALSE(seen.success);
    ASSERT_EQ(proxy.requests().size(), 1);
    const QByteArray connect = proxy.requests().first();
    EXPECT_TRUE(connect.startsWith("CONNECT 127.0.0.1:4433 HTTP/1.")) << connect.toStdString();
    EXPECT_TRUE(connect.contains("\r\nProxy-Authorization: Basic " + QByteArray("cam:pw").toBase64() + "\r\n"))
        << connect.toStdString();
    EXPECT_FALSE(connect.contains("Proxy-Connection")) << connect.toStdString();
}

TEST_F(PictureFetchTest, manyUnitsDownloadAtOnce)
{
    server.setScript([](const QByteArray &request) {
        const QByteArray name = request.mid(5, request.indexOf(' ', 4) - 5);
        TestHttpServer::Reply r;
        r.then("HTTP/1.0 200 OK\r\n\r\n").then(name + "-part1-", 30).then(name + "-part2", 60);
        return r;
    });
    constexpr int count = 8;
    std::vector<std::unique_ptr<PictureFetch>> fetches;
    std::vector<Observer> seen(count);
    for (int i = 0; i < count; ++i) {
        fetches.push_back(makeFetch());
        seen[i].watch(*fetches.back());
        fetches.back()->start(server.url(QStringLiteral("/p%1").arg(i)), path(QStringLiteral("p%1.jpg").arg(i)));
    }
    ASSERT_TRUE(waitFor([&] { return std::all_of(seen.begin(), seen.end(), [](auto &s) { return s.ended; }); }));
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(seen[i].success);
        EXPECT_EQ(seen[i].documentEnds, 1);
        EXPECT_EQ(readFile(path(QStringLiteral("p%1.jpg").arg(i))),
                  QStringLiteral("p%1-part1-p%1-part2").arg(i).toLatin1());
    }
}

TEST_F(PictureFetchTest, ownerMayDeleteTheUnitFromItsHandlers)
{
    TestHttpServer::Reply reply;
    reply.then("HTTP/1.0 200 OK\r\n\r\n").then("piece one", 10).then("piece two", 200);
    server.setReply(reply);
    for (const char *when : {"progress", "documentEnd"}) {
        auto *fetch = new PictureFetch(nullptr, settings);
        QPointer<PictureFetch> guard(fetch);
        if (QByteArrayView(when) == "progress")
            QObject::connect(fetch, &PictureFetch::statusText, [fetch](const QString &t) {
                if (t.endsWith(QLatin1String("recieved")))
                    delete fetch;
            });
        else
            QObject::connect(fetch, &PictureFetch::documentEnd, [fetch] { delete fetch; });
        fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg")));
        EXPECT_TRUE(waitFor([&] { return guard.isNull(); })) << when;
        waitFor([] { return false; }, 300); // the rest of the answer must reach no one
    }
}

TEST_F(PictureFetchTest, nestedEventLoopInAHandlerDoesNotBreakOtherDownloads)
{
    // A handler that opens a modal box spins an event loop of its own while
    // this and other downloads are in the middle of their work.
    // The second pieces go out while the box is open.
    int boxes = 0;
    int sentDuringTheBox = 0;
    TestHttpServer::Reply reply;
    reply.then("HTTP/1.0 200 OK\r\n\r\n")
        .then("first piece ", 10)
        .thenWhen(
            [&] {
                if (boxes < 1)
                    return false;
                ++sentDuringTheBox;
                return true;
            },
            "second piece");
    server.setReply(reply);
    auto modal = makeFetch();
    auto other = makeFetch();
    Observer seenModal, seenOther;
    seenModal.watch(*modal);
    seenOther.watch(*other);
    QObject::connect(modal.get(), &PictureFetch::statusText, [&](const QString &text) {
        if (text != QLatin1String("12 bytes recieved"))
            return;
        ++boxes;
        QEventLoop box;
        // Open until both servers have sent the rest, and a moment longer.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (sentDuringTheBox >= 2)
                QTimer::singleShot(100, &box, &QEventLoop::quit);
        });
        poll.start(10);
        QTimer::singleShot(30000, &box, &QEventLoop::quit);
        box.exec();
    });
    QObject::connect(modal.get(), &PictureFetch::documentEnd, [&] {
        ++boxes;
        QEventLoop box;
        QTimer::singleShot(200, &box, &QEventLoop::quit);
        box.exec();
    });
    modal->start(server.url(QStringLiteral("/a")), path(QStringLiteral("a.jpg")));
    other->start(server.url(QStringLiteral("/b")), path(QStringLiteral("b.jpg")));
    ASSERT_TRUE(waitFor([&] { return seenModal.ended && seenOther.ended; }));
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(seenModal.success);
    EXPECT_TRUE(seenOther.success);
    EXPECT_EQ(readFile(path("a.jpg")), QByteArray("first piece second piece"));
    EXPECT_EQ(readFile(path("b.jpg")), QByteArray("first piece second piece"));
    EXPECT_EQ(seenModal.events, (QStringList{"docEnd", "finished"}));
}

TEST_F(PictureFetchTest, nextDownloadMayStartFromTheEndHandler)
{
    auto fetch = makeFetch();
    int ends = 0;
    QObject::connect(fetch.get(), &PictureFetch::finished, [&](bool ok, const QString &) {
        EXPECT_TRUE(ok);
        EXPECT_FALSE(fetch->isRunning());
        if (++ends < 3)
            fetch->start(server.url(QStringLiteral("/again")), path(QStringLiteral("pic.jpg")));
    });
    fetch->start(server.url(QStringLiteral("/first")), path(QStringLiteral("pic.jpg")));
    EXPECT_THROW(fetch->start(server.url(), path(QStringLiteral("other.jpg"))), PictureFetchError);
    ASSERT_TRUE(waitFor([&] { return ends == 3; }));
    EXPECT_EQ(server.requests().size(), 3);
}

} // namespace

int main(int argc, char **argv)
{
    // Never reach the real user's keyring or settings from a test.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
