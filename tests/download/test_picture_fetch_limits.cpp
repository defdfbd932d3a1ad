// Hostile and broken servers: bodies past the limit, oversized or trickling
// headers, silence and connections nobody accepts.
#include "PictureFetchFixture.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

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
        // The queue is full once the first filler's handshake is done.
        pollfd connected{m_fillers.front(), POLLOUT, 0};
        ::poll(&connected, 1, 5000);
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
         QStringLiteral("Picture larger than 10000 bytes")},
        {endless, 2 * 1024 * 1024 / 64, false, QStringLiteral("Picture larger than 32768 bytes")},
        {TestHttpServer::Reply::http(200, "OK", {}, QByteArray(10000, 'b')), 10000, true, QString()},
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
            EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))).size(), c.limit);
        } else {
            EXPECT_EQ(seen.lastStatus(), c.failure);
            EXPECT_EQ(seen.documentEnds, 0);
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("pic.jpg"))));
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
    EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray("slow picture"));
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

} // namespace
