#include "Ticqpager.h"

#include "IcqTexts.h"

#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace {

const QByteArray Start = "http://pager.test/scripts/WWPMsg.dll?";

struct Message
{
    const char *from;
    const char *fromemail;
    const char *subject;
    const char *body;
    const char *to;
    const char *query;
};

class PagerAddress : public ::testing::TestWithParam<Message>
{
};

TEST_P(PagerAddress, carriesEveryTextWholeInItsOwnKey)
{
    const Message &m = GetParam();
    Ticqpager pager;
    pager.setHost(QStringLiteral("pager.test"));
    if (m.from)
        pager.setFrom(QString::fromUtf8(m.from));
    pager.setFromemail(QString::fromUtf8(m.fromemail));
    pager.setSubject(QString::fromUtf8(m.subject));
    pager.setBody(QString::fromUtf8(m.body));
    pager.setToICQnumber(QString::fromUtf8(m.to));
    EXPECT_EQ(pager.requestUrl(), Start + m.query);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PagerAddress,
    ::testing::Values(
        // Nothing filled in but the default sender.
        Message{nullptr, "", "", "", "", "from=Anonymous&fromemail=&subject=&body=&to=&submit=send"},
        Message{"12345", "joe@example.org", "Hello", "Nice cam", "987654",
                "from=12345&fromemail=joe%40example.org&subject=Hello&body=Nice%20cam&to=987654&submit=send"},
        // An ampersand stays inside the subject instead of starting a key.
        Message{"", "", "Tom & Jerry", "", "1", "from=&fromemail=&subject=Tom%20%26%20Jerry&body=&to=1&submit=send"},
        // Line breaks travel as CR LF inside the body.
        Message{"", "", "", "line one\r\nline two", "",
                "from=&fromemail=&subject=&body=line%20one%0D%0Aline%20two&to=&submit=send"},
        // "#" would end the address and "%" would start an escape.
        Message{"", "", "#1 at 50%", "", "", "from=&fromemail=&subject=%231%20at%2050%25&body=&to=&submit=send"},
        Message{"", "", "", "a=b+c?", "", "from=&fromemail=&subject=&body=a%3Db%2Bc%3F&to=&submit=send"},
        // Not trimmed.
        Message{" 1 ", "", " x ", "", "", "from=%201%20&fromemail=&subject=%20x%20&body=&to=&submit=send"},
        Message{"", "", "Grüße", "", "", "from=&fromemail=&subject=Gr%C3%BC%C3%9Fe&body=&to=&submit=send"}));

TEST(Pager, startsAnonymousAndUnsent)
{
    Ticqpager pager;
    EXPECT_EQ(pager.From(), QStringLiteral("Anonymous"));
    EXPECT_TRUE(pager.Fromemail().isEmpty());
    EXPECT_TRUE(pager.Subject().isEmpty());
    EXPECT_TRUE(pager.Body().isEmpty());
    EXPECT_TRUE(pager.ToICQnumber().isEmpty());
    EXPECT_EQ(pager.Host(), QStringLiteral("wwp.icq.com"));
    EXPECT_FALSE(pager.Sent());
}

class PagerSend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        pager.setHost(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        pager.setFrom(QStringLiteral("111"));
        pager.setFromemail(QStringLiteral("me@example.org"));
        pager.setSubject(QStringLiteral("Hi & bye"));
        pager.setBody(QStringLiteral("two\r\nlines"));
        pager.setToICQnumber(QStringLiteral("222"));
    }

    // Sends and waits for the outcome, on which finished and Sent agree.
    [[nodiscard]] bool send()
    {
        QSignalSpy finished(&pager, &Ticqpager::finished);
        pager.Send();
        if (!finished.wait(60'000) || finished.size() != 1)
            return false;
        EXPECT_EQ(finished.first().first().toBool(), pager.Sent());
        EXPECT_FALSE(pager.isSending());
        return true;
    }

    TestHttpServer server;
    Ticqpager pager;
};

TEST_F(PagerSend, sendsOneGetWithTheEncodedQuery)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, "<html>Your message has been sent</html>"));
    ASSERT_TRUE(send());
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray request = server.requests().first();
    EXPECT_TRUE(request.startsWith("GET /scripts/WWPMsg.dll?from=111&fromemail=me%40example.org&subject=Hi%20%26%20bye"
                                   "&body=two%0D%0Alines&to=222&submit=send HTTP/1.0\r\n"))
        << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nUser-Agent: GetURL\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n"));
    EXPECT_TRUE(pager.Sent());
    EXPECT_EQ(pager.replyText(), QByteArray("<html>Your message has been sent</html>"));
    // The texts stay for the next send.
    EXPECT_EQ(pager.Subject(), QStringLiteral("Hi & bye"));
}

TEST_F(PagerSend, aReplyOfAnnouncedLengthIsReadWithoutWaitingForTheClose)
{
    pager.setTimeout(60'000);
    TestHttpServer::Reply reply = TestHttpServer::Reply::http(200, "OK", {"Content-Length: 4"}, "sent");
    reply.closeAtEnd = false;
    server.setReply(reply);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(send());
    EXPECT_TRUE(pager.Sent());
    EXPECT_LT(clock.elapsed(), 30'000);
}

class PagerFailure : public PagerSend, public ::testing::WithParamInterface<int>
{
};

TEST_P(PagerFailure, anHttpErrorIsNotSent)
{
    server.setReply(TestHttpServer::Reply::http(GetParam(), "Failed", {}, "<html>no</html>"));
    ASSERT_TRUE(send());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(pager.Sent());
}

INSTANTIATE_TEST_SUITE_P(Codes, PagerFailure, ::testing::Values(301, 400, 404, 500, 503));

TEST_F(PagerSend, aFailureAfterASuccessClearsSent)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, "ok"));
    ASSERT_TRUE(send());
    ASSERT_TRUE(pager.Sent());
    server.setReply(TestHttpServer::Reply::http(500, "Internal Server Error"));
    ASSERT_TRUE(send());
    EXPECT_FALSE(pager.Sent());
}

TEST_F(PagerSend, aSilentServerEndsInTheTimeOut)
{
    pager.setTimeout(1000);
    server.setReply(TestHttpServer::Reply::silence());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(send());
    EXPECT_FALSE(pager.Sent());
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_GE(clock.elapsed(), 800); // it waited for the answer
    EXPECT_LT(clock.elapsed(), 30'000);
}

TEST_F(PagerSend, aStatusWithoutTheRestOfTheReplyIsNotSent)
{
    pager.setTimeout(1000);
    TestHttpServer::Reply reply;
    reply.then("HTTP/1.0 200 OK\r\n");
    reply.closeAtEnd = false;
    server.setReply(reply);
    ASSERT_TRUE(send());
    EXPECT_FALSE(pager.Sent());
}

TEST_F(PagerSend, aReplyThatIsNotHttpIsNotSent)
{
    TestHttpServer::Reply reply;
    reply.then("Message sent\r\n\r\n");
    server.setReply(reply);
    ASSERT_TRUE(send());
    EXPECT_FALSE(pager.Sent());
}

TEST_F(PagerSend, aRefusedConnectionIsNotSent)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    pager.setHost(QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_TRUE(send());
    EXPECT_FALSE(pager.Sent());
}

TEST_F(PagerSend, theReplyTextStopsAtANul)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, QByteArray("sent\0tail", 9)));
    ASSERT_TRUE(send());
    EXPECT_TRUE(pager.Sent());
    EXPECT_EQ(pager.replyText(), QByteArray("sent"));
}

TEST_F(PagerSend, sendReturnsAtOnceAndASecondSendMeanwhileIsIgnored)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, "sent"));
    QSignalSpy finished(&pager, &Ticqpager::finished);
    pager.Send();
    EXPECT_TRUE(pager.isSending());
    EXPECT_FALSE(pager.Sent());
    pager.setSubject(QStringLiteral("second"));
    pager.Send();
    EXPECT_EQ(finished.size(), 0);
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_EQ(finished.first().first().toBool(), true);
    EXPECT_TRUE(pager.Sent());
    // A send of its own after the first one ended: had the second gone out,
    // its connection would have come before this one's.
    ASSERT_TRUE(send());
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests()[0].contains("subject=Hi%20%26%20bye&"));
    EXPECT_TRUE(server.requests()[1].contains("subject=second&"));
    EXPECT_EQ(finished.size(), 2);
}

TEST_F(PagerSend, aTruncatedSuccessIsNotSent)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Length: 100"}, "ten bytes."));
    ASSERT_TRUE(send());
    EXPECT_FALSE(pager.Sent());
    EXPECT_EQ(IcqTexts::sendReport(QStringLiteral("222"), pager.Sent()),
              QStringLiteral("ICQ message to 222 doesn't sent"));
}

// Hostile pagers, reached the way a trial of the whole program reaches one:
// through the host the environment names.
struct HostileCase
{
    const char *name;
    std::function<TestHttpServer::Reply()> reply;
    bool sent;
};

class HostilePager : public ::testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        qputenv(Ticqpager::HostVariable, QStringLiteral("127.0.0.1:%1").arg(server.port()).toUtf8());
    }
    void TearDown() override { qunsetenv(Ticqpager::HostVariable); }

    TestHttpServer server;
};

constexpr int HostileTimeoutMs = 2000;

TEST_P(HostilePager, endsInBoundedTimeAndMemoryWithAClearOutcome)
{
    const HostileCase &c = GetParam();
    server.setReply(c.reply());
    Ticqpager pager;
    ASSERT_EQ(pager.Host(), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    pager.setTimeout(HostileTimeoutMs);
    pager.setToICQnumber(QStringLiteral("222"));
    QSignalSpy finished(&pager, &Ticqpager::finished);
    QElapsedTimer clock;
    clock.start();
    pager.Send();
    ASSERT_TRUE(finished.wait(60'000)) << c.name << ": the send never ended";
    EXPECT_LT(clock.elapsed(), HostileTimeoutMs + 10'000) << c.name << ": the send outlived its time-out";
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_LE(pager.replyText().size(), Ticqpager::MaxReplySize) << c.name << ": the reply was kept whole";
    EXPECT_EQ(pager.Sent(), c.sent) << c.name << ": the user would read \""
                                    << IcqTexts::sendReport(QStringLiteral("222"), pager.Sent()).toStdString() << '"';
}

TestHttpServer::Reply endlessBody()
{
    // 64 MB in pieces a loopback connection takes at once: far past any
    // bound, and the connection then stays open.
    TestHttpServer::Reply reply = TestHttpServer::Reply::http(200, "OK");
    const QByteArray piece(64 * 1024, 'z');
    for (int i = 0; i < 1024; ++i)
        reply.then(piece, 1);
    reply.closeAtEnd = false;
    return reply;
}

TestHttpServer::Reply trickle()
{
    TestHttpServer::Reply reply = TestHttpServer::Reply::http(200, "OK");
    for (int i = 0; i < 100; ++i)
        reply.then("s", 200);
    reply.closeAtEnd = false;
    return reply;
}

TestHttpServer::Reply garbage()
{
    QByteArray bytes;
    for (int i = 0; i < 64 * 1024; ++i)
        bytes.append(char((i * 7919 + 13) % 256));
    TestHttpServer::Reply reply;
    reply.then(bytes);
    return reply;
}

TestHttpServer::Reply endlessHeaders()
{
    TestHttpServer::Reply reply;
    reply.then("HTTP/1.0 200 OK\r\n");
    const QByteArray lines = QByteArray("X-Filler: ").append(QByteArray(1000, 'h')).append("\r\n").repeated(64);
    for (int i = 0; i < 256; ++i)
        reply.then(lines, 1);
    reply.closeAtEnd = false;
    return reply;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HostilePager,
    ::testing::Values(
        HostileCase{"complete", [] { return TestHttpServer::Reply::http(200, "OK", {"Content-Length: 4"}, "sent"); },
                    true},
        HostileCase{"endless", endlessBody, false},
        HostileCase{"tenMegabytes",
                    [] { return TestHttpServer::Reply::http(200, "OK", {}, QByteArray(10 * 1024 * 1024, 'm')); },
                    false},
        HostileCase{"tenMegabytesAnnounced",
                    [] {
                        return TestHttpServer::Reply::http(200, "OK", {"Content-Length: 10485760"},
                                                           QByteArray(10 * 1024 * 1024, 'm'));
                    },
                    false},
        HostileCase{"slowTrickle", trickle, false}, HostileCase{"garbage", garbage, false},
        HostileCase{"endlessHeaders", endlessHeaders, false},
        HostileCase{"truncated",
                    [] { return TestHttpServer::Reply::http(200, "OK", {"Content-Length: 100"}, "ten bytes."); },
                    false}),
    [](const ::testing::TestParamInfo<HostileCase> &param) { return std::string(param.param.name); });

TEST(PagerEnd, destroyingThePagerDuringASendClosesTheConnection)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    auto pager = std::make_unique<Ticqpager>();
    pager->setHost(QStringLiteral("127.0.0.1:%1").arg(listener.serverPort()));
    pager->setTimeout(60'000);
    pager->Send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.hasPendingConnections(); }, 30'000));
    QTcpSocket *socket = listener.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket->bytesAvailable() > 0; }, 30'000));
    EXPECT_TRUE(socket->readAll().startsWith("GET /scripts/WWPMsg.dll?"));
    QSignalSpy closed(socket, &QTcpSocket::disconnected);
    pager.reset();
    EXPECT_TRUE(closed.wait(30'000));
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
