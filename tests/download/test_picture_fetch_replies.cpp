// What a download makes of the server's answer: progress texts, the body
// on disk, error answers and their texts, redirects, failed connections.
#include "PictureFetchFixture.h"

#include <QDir>

namespace {

// The body kept in memory as well, as a viewer asks: the same bytes as the file.
void keepBody(PictureFetch &fetch)
{
    // Passed as run's setup callback wherever a test also compares the body the Observer kept.
    fetch.setKeepBody(true);
}

// The three cases are a normal Content-Length header, a lower-case one with spaces around the
// value, and none at all. Without a length the progress text drops the total. Each piece of 1024
// bytes gives one text.
TEST_F(PictureFetchTest, progressTextsFollowEachPiece)
{
    const QByteArray half(1024, 'x');
    const struct
    {
        QByteArray lengthHeader;
        QStringList progress;
    } cases[] = {
        {"Content-Length: 2048\r\n",
         {QStringLiteral("1024 bytes of total 2048 recieved"), QStringLiteral("2048 bytes of total 2048 recieved")}},
        {"content-length:   2048  \r\n",
         {QStringLiteral("1024 bytes of total 2048 recieved"), QStringLiteral("2048 bytes of total 2048 recieved")}},
        {"", {QStringLiteral("1024 bytes recieved"), QStringLiteral("2048 bytes recieved")}},
    };
    for (const auto &c : cases) {
        // The second half goes out once the first has been reported, so the
        // two cannot arrive as one piece however busy the machine is.
        int texts = 0;
        // The reply is sent in steps: the headers, the first half after a pause of 20, and the
        // second half only once texts reaches 2. That count is "Connecting..." plus the first
        // progress text.
        TestHttpServer::Reply reply;
        reply.then("HTTP/1.1 200 OK\r\n" + c.lengthHeader + "\r\n")
            .then(half, 20)
            .thenWhen([&] { return texts >= 2; }, half);
        server.setReply(reply);
        const Observer seen = run(server.url(QStringLiteral("/pic.jpg")), [&](PictureFetch &f) {
            // This counts every statusText, including "Connecting...", which is why the gate above
            // waits for 2.
            QObject::connect(&f, &PictureFetch::statusText, [&] { ++texts; });
        });
        EXPECT_TRUE(seen.success);
        EXPECT_EQ(seen.statuses, QStringList{QStringLiteral("Connecting...")} + c.progress);
        // A good download ends with exactly one docEnd, then finished.
        EXPECT_EQ(seen.events, (QStringList{QStringLiteral("docEnd"), QStringLiteral("finished")}));
        EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), half + half);
    }
}

// Content-Length is not trusted as the end of the body: the download reads until the server
// closes. With 10 announced and 30 sent, the file holds 30 bytes and the last status is "30 bytes
// of total 10 recieved". With 100 announced and 40 sent, the 40 bytes still count as a success.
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
        const Observer seen = run(server.url(QStringLiteral("/p.jpg")), keepBody);
        EXPECT_TRUE(seen.success);
        EXPECT_EQ(seen.documentEnds, 1);
        EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), c.body);
        EXPECT_EQ(seen.keptBody, c.body);
        EXPECT_EQ(seen.lastStatus(),
                  QStringLiteral("%1 bytes of total %2 recieved").arg(c.body.size()).arg(c.announced));
    }
}

// An empty target path keeps the body only in memory. A plain body is kept whole. From a multipart
// stream only the part between the first two boundary lines is kept. A 70,000-byte body fails
// against a 1000-byte limit. An error answer keeps nothing.
TEST_F(PictureFetchTest, withoutATargetPathTheBodyStaysInMemoryAndNoFileIsWritten)
{
    const QByteArray body(70'000, 'm');
    const QByteArray frame = "frame bytes";
    const QByteArray stream = "--b\r\nContent-Type: image/jpeg\r\n\r\n" + frame + "\r\n--b\r\n";
    const struct
    {
        const char *what;
        TestHttpServer::Reply reply;
        qint64 maxBytes;
        bool success;
        QByteArray kept;
    } cases[] = {
        {"a body", TestHttpServer::Reply::http(200, "OK", {}, body), PictureFetch::DefaultMaxBodyBytes, true, body},
        {"a stream's first picture",
         TestHttpServer::Reply::http(200, "OK", {"Content-Type: multipart/x-mixed-replace; boundary=b"}, stream),
         PictureFetch::DefaultMaxBodyBytes, true, frame},
        {"a body past the limit", TestHttpServer::Reply::http(200, "OK", {}, body), 1000, false, {}},
        {"an error answer",
         TestHttpServer::Reply::http(404, "Not Found", {}, "gone"),
         PictureFetch::DefaultMaxBodyBytes,
         false,
         {}},
    };
    for (const auto &c : cases) {
        server.setReply(c.reply);
        auto fetch = makeFetch();
        fetch->setMaxBodySize(c.maxBytes);
        Observer seen;
        seen.watch(*fetch);
        fetch->start(server.url(QStringLiteral("/p.jpg")), QString());
        // start returns at once and the download goes on in the background, so the fetch still
        // reports running here.
        EXPECT_TRUE(fetch->isRunning()) << c.what;
        ASSERT_TRUE(waitFor([&] { return seen.ended; })) << c.what;
        EXPECT_FALSE(fetch->isRunning()) << c.what;
        EXPECT_EQ(seen.success, c.success) << c.what << ": " << seen.failure.toStdString();
        EXPECT_EQ(seen.documentEnds, c.success ? 1 : 0) << c.what;
        EXPECT_EQ(seen.keptBody, c.kept) << c.what;
        // The Observer copied the body when the download ended; the fetch itself empties it
        // afterwards.
        EXPECT_TRUE(fetch->body().isEmpty()) << c.what << ": let go at the end";
        // Hidden entries are listed too, so a stray dot-file would also count as written.
        QStringList written = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Any file whose name starts with settings.sqlite belongs to the test's settings, not to
        // the download, and is left out.
        written.removeIf([](const QString &name) { return name.startsWith(QLatin1String("settings.sqlite")); });
        EXPECT_TRUE(written.isEmpty()) << c.what << ": " << written.join(u' ').toStdString();
    }
}

// The failure text is the reason phrase as sent. The status shown is a fixed text for "Not Found"
// exactly, "File not found". The lower-case "Not found" passes through unchanged. Error answers
// give no docEnd, and no body bytes reach the picture file.
TEST_F(PictureFetchTest, errorAnswersFailWithTheirReasonAndWriteNothing)
{
    const struct
    {
        int code;
        QByteArray reason;
        QString status;
    } cases[] = {
        {404, "Not Found", QStringLiteral("File not found")},
        {404, "Not found", QStringLiteral("Not found")},
        {500, "Internal Server Error", QStringLiteral("Internal Server Error")},
        {401, "Unauthorized", QStringLiteral("Unauthorized")},
    };
    for (const auto &c : cases) {
        server.setReply(TestHttpServer::Reply::http(c.code, c.reason, {"Content-Length: 9"}, "<h1>x</h1>"));
        const Observer seen = run(server.url(QStringLiteral("/gone.jpg")));
        EXPECT_FALSE(seen.success);
        EXPECT_EQ(seen.failure, QString::fromLatin1(c.reason));
        EXPECT_EQ(seen.lastStatus(), c.status);
        EXPECT_EQ(seen.events, QStringList{QStringLiteral("finished")});
        EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray());
    }
}

// With no reason phrase, both the failure and the last status are empty strings. This holds
// whether the line ends after the code or after a trailing space.
TEST_F(PictureFetchTest, statusLineWithoutReasonPhraseFailsWithAnEmptyText)
{
    for (const QByteArray &statusLine : {QByteArray("HTTP/1.0 404"), QByteArray("HTTP/1.1 503 ")}) {
        TestHttpServer::Reply reply;
        reply.then(statusLine + "\r\nContent-Length: 4\r\n\r\ngone");
        server.setReply(reply);
        const Observer seen = run(server.url(QStringLiteral("/gone.jpg")));
        EXPECT_FALSE(seen.success) << statusLine.toStdString();
        EXPECT_EQ(seen.failure, QString());
        EXPECT_EQ(seen.statuses, (QStringList{QStringLiteral("Connecting..."), QString()}));
        EXPECT_EQ(seen.documentEnds, 0);
    }
}

// Control characters in the reason phrase are removed before it is shown, for example
// "Bad\tGate\x7fway" becomes "BadGateway". Bytes 0x85 and 0x9b, control characters in Latin-1, are
// dropped. 0xe9 is read as Latin-1 "é". Markup is not a control character and stays exactly as
// sent.
TEST_F(PictureFetchTest, controlCharactersFromTheServerAreDropped)
{
    const struct
    {
        QByteArray reason;
        QString failure;
    } cases[] = {
        {"x\x1b[2J\x1b]0;owned\x07y", QStringLiteral("x[2J]0;ownedy")},
        {"Bad\tGate\x7fway", QStringLiteral("BadGateway")},
        {"Latin \x85\x9b\xe9t\xe9", QString::fromUtf8("Latin \xc3\xa9t\xc3\xa9")},
        {"<b>x</b><img src=\"/local/file.jpg\">", QStringLiteral("<b>x</b><img src=\"/local/file.jpg\">")},
    };
    for (const auto &c : cases) {
        server.setReply(TestHttpServer::Reply::http(500, c.reason));
        const Observer seen = run(server.url(QStringLiteral("/pic.jpg")));
        EXPECT_EQ(seen.failure, c.failure);
        EXPECT_EQ(seen.lastStatus(), c.failure);
    }
}

// A good answer with no body still succeeds and leaves the picture file in place. It gives no
// progress text and no docEnd.
TEST_F(PictureFetchTest, emptyGoodAnswerEndsWithoutDocumentEnd)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Length: 0"}));
    const Observer seen = run(server.url(QStringLiteral("/p.jpg")));
    EXPECT_TRUE(seen.success);
    EXPECT_EQ(seen.documentEnds, 0);
    EXPECT_EQ(seen.statuses, QStringList{QStringLiteral("Connecting...")});
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("pic.jpg"))));
}

// The script decides the answer here, not the plain reply set first. An "HTTP/2" status line is
// refused as an invalid response.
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

// The first hop's header name is all upper case and holds a full address on a second server. That
// server's own hop is relative, "/final.jpg", and is resolved against its host. Neither redirect
// body is written or kept. The single progress text is for the 13 bytes of "final picture".
TEST_F(PictureFetchTest, redirectIsFollowedAndOnlyTheFinalBodyWritten)
{
    TestHttpServer other;
    ASSERT_TRUE(other.listen());
    other.setScript([](const QByteArray &request) {
        if (request.startsWith("GET /final.jpg "))
            return TestHttpServer::Reply::http(200, "OK", {}, "final picture");
        return TestHttpServer::Reply::http(302, "Found", {"Location: /final.jpg"}, "moved, next hop");
    });
    server.setReply(TestHttpServer::Reply::http(302, "Found",
                                                {"LOCATION: " + other.url(QStringLiteral("/hop")).toLatin1()},
                                                "moved away, this is not the picture"));
    const Observer seen = run(server.url(QStringLiteral("/pic.jpg")), keepBody);
    EXPECT_TRUE(seen.success) << seen.failure.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray("final picture"));
    EXPECT_EQ(seen.keptBody, QByteArray("final picture"));
    ASSERT_EQ(other.requests().size(), 2);
    EXPECT_EQ(other.requests().at(1), requestFor("/final.jpg", "127.0.0.1"));
    EXPECT_EQ(seen.statuses, (QStringList{QStringLiteral("Connecting..."), QStringLiteral("13 bytes recieved")}));
}

TEST_F(PictureFetchTest, redirectChainEndsAfterTwentyHops)
{
    // MaxRedirects hops still end at the picture; one hop more fails with the limit's text and
    // leaves the file empty.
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
            EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray("end of the chain"));
        } else {
            EXPECT_FALSE(seen.success);
            EXPECT_EQ(seen.failure, QStringLiteral("Too many redirects (more than 20)"));
            EXPECT_EQ(seen.lastStatus(), seen.failure);
            EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray());
        }
    }
}

// The failure and the status can differ: the refused and unresolved cases show a shorter or
// capitalised status. Port 99999 is above the largest TCP port, and ftp is not a supported scheme.
// Each case shows exactly "Connecting..." and then the status text.
TEST_F(PictureFetchTest, connectionFailuresShowTheirTexts)
{
    const struct
    {
        QString url;
        QString failure;
        QString status;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/pic.jpg").arg(closedPort()),
         QStringLiteral("Connection refused (Error #10061)"), QStringLiteral("Connection refused")},
        {QStringLiteral("http://no-such-camlet.invalid/pic.jpg"),
         QStringLiteral("can't resolve hostname to IP address"),
         QStringLiteral("Can't resolve hostname to IP address")},
        {QStringLiteral("http://127.0.0.1:99999/pic.jpg"),
         QStringLiteral("can't connect: Invalid argument (Error #10022)"),
         QStringLiteral("can't connect: Invalid argument (Error #10022)")},
        {QStringLiteral("ftp://127.0.0.1/pic.jpg"),
         QStringLiteral("can't connect: Protocol not supported (Error #10043)"),
         QStringLiteral("can't connect: Protocol not supported (Error #10043)")},
    };
    for (const auto &c : cases) {
        const Observer seen = run(c.url);
        EXPECT_FALSE(seen.success) << c.url.toStdString();
        EXPECT_EQ(seen.failure, c.failure);
        EXPECT_EQ(seen.statuses, (QStringList{QStringLiteral("Connecting..."), c.status}));
        EXPECT_EQ(seen.documentEnds, 0);
    }
}

} // namespace
