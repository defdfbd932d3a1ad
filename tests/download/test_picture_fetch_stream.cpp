// A reply that is an MJPEG stream: its first picture as the body, or every
// picture as it completes, and the ends a stream can come to.
#include "PictureFetchFixture.h"
#include "StreamReply.h"

namespace {

const QList<QByteArray> Frames = {"first-jpeg", QByteArray("sec\r\n--frame-not\r\nond", 22), "third"};

QByteArray streamOf(const QList<QByteArray> &frames, bool withLength)
{
    QByteArray out = StreamReply::head();
    for (const QByteArray &frame : frames)
        out += StreamReply::part(frame, withLength);
    return out;
}

struct Frames_
{
    QList<QByteArray> frames;
    void watch(PictureFetch &fetch)
    {
        QObject::connect(&fetch, &PictureFetch::frameArrived, [this](const QByteArray &f) { frames << f; });
    }
};

TEST_F(PictureFetchTest, everyFrameOfAStreamArrivesAndItsEndIsAFailure)
{
    for (const bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with part lengths" : "without part lengths");
        server.setReply(TestHttpServer::Reply().then(streamOf(Frames, withLength)));
        auto fetch = makeFetch();
        fetch->setStreamEveryFrame(true);
        Observer seen;
        seen.watch(*fetch);
        Frames_ got;
        got.watch(*fetch);
        fetch->start(server.url(QStringLiteral("/video.cgi")), path(QStringLiteral("pic.jpg")));
        ASSERT_TRUE(waitFor([&] { return seen.ended; }));
        EXPECT_EQ(got.frames, Frames);
        EXPECT_FALSE(seen.success);
        EXPECT_EQ(seen.failure, FetchFailure::streamEndedText());
        EXPECT_EQ(seen.statuses, (QStringList{QStringLiteral("Connecting..."), FetchFailure::streamEndedText()}));
        EXPECT_EQ(seen.documentEnds, 0);
        EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray());
        // The request is the plain camlet's, byte for byte.
        EXPECT_EQ(server.requests().last(), requestFor("/video.cgi", "127.0.0.1"));
    }
}

TEST_F(PictureFetchTest, byDefaultTheFirstPictureIsTheBodyAndTheTransferEnds)
{
    for (const bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with part lengths" : "without part lengths");
        // A text part first, then pictures; the server would go on for ever.
        TestHttpServer::Reply reply;
        reply.then(StreamReply::head() + "Content-Type: text/plain\r\n\r\nhello\r\n--frame\r\n" +
                   StreamReply::part(Frames[0], withLength) + StreamReply::part(Frames[1], withLength));
        reply.closeAtEnd = false;
        server.setReply(reply);
        const Observer seen = run(server.url(QStringLiteral("/mjpg")), [](PictureFetch &f) { f.setKeepBody(true); });
        EXPECT_TRUE(seen.success) << seen.failure.toStdString();
        EXPECT_EQ(seen.events, (QStringList{QStringLiteral("docEnd"), QStringLiteral("finished")}));
        EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), Frames[0]);
        EXPECT_EQ(seen.keptBody, Frames[0]);
        EXPECT_TRUE(waitFor([&] { return allConnectionsEnded(); }));
    }
}

TEST_F(PictureFetchTest, aSilentStreamFailsAfterItsStallTime)
{
    TestHttpServer::Reply reply;
    reply.then(streamOf({Frames[0]}, true));
    reply.closeAtEnd = false;
    server.setReply(reply);
    auto fetch = makeFetch();
    fetch->setStreamEveryFrame(true);
    fetch->setStreamStallTimeout(400);
    Observer seen;
    seen.watch(*fetch);
    Frames_ got;
    got.watch(*fetch);
    fetch->start(server.url(), path(QStringLiteral("pic.jpg")));
    ASSERT_TRUE(waitFor([&] { return seen.ended; }));
    EXPECT_EQ(got.frames, QList<QByteArray>{Frames[0]});
    EXPECT_EQ(seen.failure, QStringLiteral("No data from the server for 400 ms"));
    EXPECT_EQ(fetch->failureKind(), PictureFetch::FailureKind::TimedOut);
    EXPECT_TRUE(waitFor([&] { return allConnectionsEnded(); }));
}

// Bytes that never make a picture keep no stream alive: the stall time
// counts from the last picture (the head for the first), in both modes, while
// the server goes on sending for longer than that.
TEST_F(PictureFetchTest, aStreamThatSendsNoPictureFailsAfterItsStallTime)
{
    const auto trickle = [](QByteArray start, const QByteArray &each) {
        TestHttpServer::Reply reply;
        reply.then(start);
        for (int i = 0; i < 60; ++i)
            reply.then(each, 50);
        reply.closeAtEnd = false;
        return reply;
    };
    const QByteArray textPart = "Content-Type: text/plain\r\n\r\nstatus ok\r\n--frame\r\n";
    const struct
    {
        const char *name;
        TestHttpServer::Reply reply;
        QList<QByteArray> frames;
    } cases[] = {
        {"text parts only", trickle(StreamReply::head(), textPart), {}},
        {"text parts after a picture", trickle(streamOf({Frames[0]}, true), textPart), {Frames[0]}},
        {"a picture a byte at a time", trickle(StreamReply::head() + "Content-Type: image/jpeg\r\n\r\n", "x"), {}},
    };
    for (const auto &c : cases) {
        for (const bool everyFrame : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (everyFrame ? ", every frame" : ", first picture"));
            server.setReply(c.reply);
            auto fetch = makeFetch();
            fetch->setStallTimeout(10'000);
            fetch->setStreamEveryFrame(everyFrame);
            fetch->setStreamStallTimeout(600);
            Observer seen;
            seen.watch(*fetch);
            Frames_ got;
            got.watch(*fetch);
            const int answered = server.answeredCount();
            fetch->start(server.url(), path(QStringLiteral("pic.jpg")));
            ASSERT_TRUE(waitFor([&] { return seen.ended; }));
            if (everyFrame || c.frames.isEmpty()) {
                EXPECT_EQ(got.frames, everyFrame ? c.frames : QList<QByteArray>{});
                EXPECT_FALSE(seen.success);
                EXPECT_EQ(seen.failure, FetchFailure::noPictureText(600));
                EXPECT_EQ(fetch->failureKind(), PictureFetch::FailureKind::TimedOut);
                // Ended while the server still sent: its answer never went whole.
                EXPECT_EQ(server.answeredCount(), answered);
            } else {
                EXPECT_TRUE(seen.success) << seen.failure.toStdString();
                EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), Frames[0]);
            }
            EXPECT_TRUE(waitFor([&] { return allConnectionsEnded(); }));
        }
    }
}

// ffmpeg's own server labels its stream application/octet-stream: a body that
// begins with a boundary line and a part's header lines is a stream whatever
// its type; one that merely begins with dashes stays a plain body.
TEST_F(PictureFetchTest, aBodyThatBeginsAsAStreamIsReadAsOne)
{
    const QByteArray ffmpeg = "--ffmpeg\r\nContent-type: image/jpeg\r\nContent-length: 10\r\n\r\nfirst-jpeg\r\n"
                              "--ffmpeg\r\nContent-type: image/jpeg\r\n\r\nsecond\r\n--ffmpeg\r\n";
    const struct
    {
        const char *name;
        QByteArray type;
        QByteArray body;
        QList<QByteArray> frames; // none: the body is the picture
    } cases[] = {
        {"ffmpeg's stream", "application/octet-stream", ffmpeg, {"first-jpeg", "second"}},
        {"no type at all", "", "--b\nX-Frame: 1\n\nfirst-jpeg\n--b\n", {"first-jpeg"}},
        {"dashes, then text", "text/plain", "-- a signature\r\nnot: a header\r\n", {}},
        {"a boundary line without headers", "text/plain", "--frame\r\n\r\nbody", {}},
        {"shorter than a decision", "image/jpeg", "--", {}},
        {"a picture", "image/jpeg", "\xFF\xD8--frame\r\nX: y\r\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> headers =
            c.type.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{"Content-Type: " + c.type};
        // Sent a byte at a time, so the decision waits for what it needs.
        TestHttpServer::Reply reply = TestHttpServer::Reply::http(200, "OK", headers);
        for (const char b : c.body)
            reply.then(QByteArray(1, b));
        server.setReply(reply);
        const Observer first = run(server.url(), [](PictureFetch &f) { f.setKeepBody(true); });
        EXPECT_TRUE(first.success) << first.failure.toStdString();
        EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), c.frames.isEmpty() ? c.body : c.frames.first());

        if (c.frames.isEmpty())
            continue;
        auto fetch = makeFetch();
        fetch->setStreamEveryFrame(true);
        Observer seen;
        seen.watch(*fetch);
        Frames_ got;
        got.watch(*fetch);
        fetch->start(server.url(), path(QStringLiteral("pic.jpg")));
        ASSERT_TRUE(waitFor([&] { return seen.ended; }));
        EXPECT_EQ(got.frames, c.frames);
        EXPECT_EQ(seen.failure, FetchFailure::streamEndedText());
    }
}

TEST_F(PictureFetchTest, aStreamWithABoundaryBeyondSeventyCharactersFails)
{
    const QByteArray boundary(71, 'b');
    server.setReply(TestHttpServer::Reply::http(200, "OK",
                                                {"Content-Type: multipart/x-mixed-replace; boundary=" + boundary},
                                                "--" + boundary + "\r\n\r\nfirst-jpeg\r\n--" + boundary + "\r\n"));
    const Observer seen = run(server.url());
    EXPECT_FALSE(seen.success);
    EXPECT_EQ(seen.failure, FetchFailure::boundaryTooLongText(70));
    EXPECT_EQ(seen.failure, QStringLiteral("The stream's boundary is longer than 70 characters"));
}

// An owner's limit on the whole transfer ends a picture that trickles in,
// however steadily its bytes come, and leaves no part of it on disk.
TEST_F(PictureFetchTest, aTransferLimitEndsATricklingPicture)
{
    TestHttpServer::Reply reply = TestHttpServer::Reply::http(200, "OK", {"Content-Length: 1000"});
    for (int i = 0; i < 100; ++i)
        reply.then("x", 50);
    server.setReply(reply);
    const Observer seen = run(server.url(), [](PictureFetch &f) { f.setTransferLimit(700); });
    EXPECT_FALSE(seen.success);
    EXPECT_EQ(seen.failure, QStringLiteral("The download took longer than 700 ms"));
    EXPECT_EQ(seen.documentEnds, 0);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("pic.jpg"))));
    EXPECT_EQ(server.answeredCount(), 0);
}

TEST_F(PictureFetchTest, aStreamPartBeyondTheCapEndsTheStream)
{
    server.setReply(TestHttpServer::Reply().then(streamOf({"small", QByteArray(5000, 'x'), "never"}, false)));
    auto fetch = makeFetch();
    fetch->setStreamEveryFrame(true);
    fetch->setMaxBodySize(1000);
    Observer seen;
    seen.watch(*fetch);
    Frames_ got;
    got.watch(*fetch);
    fetch->start(server.url(), path(QStringLiteral("pic.jpg")));
    ASSERT_TRUE(waitFor([&] { return seen.ended; }));
    EXPECT_EQ(got.frames, QList<QByteArray>{"small"});
    EXPECT_EQ(seen.failure, PictureFetch::tooLargeText(1000));
}

TEST_F(PictureFetchTest, aLongStreamHoldsNoMoreThanAFewParts)
{
    // Thousands of parts of up to 20 KB, in both forms, without a pause.
    QByteArray stream = StreamReply::head();
    for (int i = 0; i < 3000; ++i)
        stream += StreamReply::part(QByteArray(2000 + (i % 10) * 2000, char('a' + i % 26)), i % 2);
    server.setReply(TestHttpServer::Reply().then(stream));
    auto fetch = makeFetch();
    fetch->setStreamEveryFrame(true);
    Observer seen;
    seen.watch(*fetch);
    int frames = 0;
    QObject::connect(fetch.get(), &PictureFetch::frameArrived, [&](const QByteArray &frame) {
        EXPECT_EQ(frame.size(), 2000 + (frames % 10) * 2000);
        ++frames;
    });
    fetch->start(server.url(), path(QStringLiteral("pic.jpg")));
    ASSERT_TRUE(waitFor([&] { return seen.ended; }, 60000));
    EXPECT_EQ(frames, 3000);
    EXPECT_EQ(seen.failure, FetchFailure::streamEndedText());
    // The part being read plus a transfer buffer's worth, never the stream.
    EXPECT_GE(fetch->peakStreamBytes(), 20000);
    EXPECT_LT(fetch->peakStreamBytes(), 3 * 20000 + 64 * 1024);
}

TEST_F(PictureFetchTest, abortingFromAFrameEndsTheStreamAtOnce)
{
    TestHttpServer::Reply reply;
    reply.then(streamOf(Frames, true));
    reply.closeAtEnd = false;
    server.setReply(reply);
    auto fetch = makeFetch();
    fetch->setStreamEveryFrame(true);
    Observer seen;
    seen.watch(*fetch);
    int frames = 0;
    QObject::connect(fetch.get(), &PictureFetch::frameArrived, [&] {
        ++frames;
        fetch->abort();
    });
    fetch->start(server.url(), path(QStringLiteral("pic.jpg")));
    ASSERT_TRUE(waitFor([&] { return seen.ended; }));
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(seen.failure, QStringLiteral("Connection aborted on request"));
    EXPECT_TRUE(waitFor([&] { return allConnectionsEnded(); }));
}

} // namespace
