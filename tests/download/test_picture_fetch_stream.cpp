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
