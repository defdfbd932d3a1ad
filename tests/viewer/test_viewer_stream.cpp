// A camlet whose address answers with an MJPEG stream: the viewer shows its
// pictures as they come, at its own pace, and opens the stream again when
// it ends.
#include "PictureArea.h"
#include "PictureFetch.h"
#include "StreamReply.h"
#include "ViewerTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

using Reply = TestHttpServer::Reply;

class ViewerStream : public ViewerTest
{
protected:
    QPointer<TfrView> open(qint64 update)
    {
        return openViewer({QStringLiteral("Street"), server.url(QStringLiteral("/video.mjpg")), QString(), update,
                           QStringLiteral("World"), QStringLiteral("Europe"), QString(), false, QString(), QString(),
                           0});
    }
    static bool waitFor(const std::function<bool()> &condition, int ms = 20000)
    {
        return QTest::qWaitFor(condition, ms);
    }
    template <class T> static T *child(TfrView *v, const char *name)
    {
        T *found = v->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString status(TfrView *v) { return child<QLabel>(v, "Status")->text(); }
    static bool counting(TfrView *v) { return child<QTimer>(v, "Timer")->isActive(); }
    // The picture on display is of this colour (as far as JPEG keeps it).
    static bool shows(TfrView *v, const QColor &color)
    {
        const QImage &picture = child<PictureArea>(v, "Image1")->picture();
        if (picture.isNull())
            return false;
        const QColor seen = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        return qAbs(seen.red() - color.red()) < 40 && qAbs(seen.green() - color.green()) < 40 &&
               qAbs(seen.blue() - color.blue()) < 40;
    }

    const QColor red{220, 30, 30}, green{30, 200, 40}, blue{30, 40, 220};
};

TEST_F(ViewerStream, showsEachPictureSaysStreamingAndReconnectsAfterTheEnd)
{
    for (const bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with part lengths" : "without part lengths");
        QPointer<TfrView> v;
        // The first connection sends red, then green once red is on display,
        // then ends; the next one sends blue and stays open.
        server.setScript([&, connection = 0](const QByteArray &) mutable {
            Reply reply;
            if (connection++ == 0) {
                reply.then(StreamReply::head() + StreamReply::part(jpeg(160, 120, red), withLength))
                    .thenWhen([&] { return v && shows(v, red); }, StreamReply::part(jpeg(160, 120, green), withLength))
                    .thenWhen([&] { return v && shows(v, green); }, QByteArray());
                return reply;
            }
            reply.then(StreamReply::head() + StreamReply::part(jpeg(160, 120, blue), withLength));
            reply.closeAtEnd = false;
            return reply;
        });
        const int before = server.connectionCount();
        v = open(1);
        ASSERT_TRUE(waitFor([&] { return shows(v, red); }));
        EXPECT_TRUE(status(v).startsWith(QStringLiteral("Streaming"))) << status(v).toStdString();
        EXPECT_FALSE(counting(v)) << "no countdown while the stream runs";
        ASSERT_TRUE(waitFor([&] { return shows(v, green); }));
        // The end of the stream is a failure; the next try comes after the interval.
        ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("The stream has ended (next try in 1 s)"); }));
        ASSERT_TRUE(waitFor([&] { return shows(v, blue); }));
        EXPECT_EQ(server.connectionCount(), before + 2);
        const QList<qint64> accepted = server.acceptTimes();
        EXPECT_GE(accepted[before + 1] - accepted[before], 900);
        EXPECT_EQ(server.requests().last(),
                  "GET /video.mjpg HTTP/1.0\r\nAccept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                  "*/*\r\nUser-Agent: Mozilla/3.0 (compatible)\r\nHost: 127.0.0.1\r\nPragma: no-cache\r\n\r\n");

        // Closing the window ends the transfer at once.
        v->close();
        ASSERT_TRUE(waitFor([&] { return v.isNull(); }));
        EXPECT_TRUE(waitFor([&] { return server.closedCount() == server.connectionCount(); }, 5000));
    }
}

TEST_F(ViewerStream, aFastStreamShowsItsRateAndSavesOncePerInterval)
{
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    multimedia([&](Registry::Key &r) {
        r.writeBool(QStringLiteral("Autosave"), true);
        r.writeString(QStringLiteral("Directory"), folder);
        r.writeString(QStringLiteral("Mask"), QStringLiteral("Cam Name__DD_HH_MM_SS_MsMs"));
    });
    // 25 pictures a second for two seconds, the last one blue; then silence.
    Reply reply;
    reply.then(StreamReply::head());
    for (int i = 0; i < 50; ++i)
        reply.then(StreamReply::part(jpeg(160, 120, i == 49 ? blue : i % 2 ? red : green), true), 40);
    reply.closeAtEnd = false;
    server.setReply(reply);
    QPointer<TfrView> v = open(60);
    ASSERT_TRUE(waitFor([&] { return shows(v, blue); }));
    const QRegularExpression rate(QStringLiteral("^Streaming, (\\d+\\.\\d) frames/s$"));
    const QRegularExpressionMatch match = rate.match(status(v));
    ASSERT_TRUE(match.hasMatch()) << status(v).toStdString();
    const double perSecond = match.captured(1).toDouble();
    EXPECT_GT(perSecond, 2.0);
    EXPECT_LE(perSecond, 10.5); // decoded at most ten a second, whatever the stream's rate
    EXPECT_FALSE(counting(v));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "one saved picture per 60 s interval";
    delete v;
}

// A stream that falls silent says so after five seconds, counting on, rather
// than the rate it had; a picture brings the rate back.
TEST_F(ViewerStream, aSilentStreamSaysHowLongNothingCame)
{
    QPointer<TfrView> v;
    bool silenceSeen = false;
    Reply reply;
    reply.then(StreamReply::head() + StreamReply::part(jpeg(160, 120, red), true))
        .thenWhen([&] { return silenceSeen; }, StreamReply::part(jpeg(160, 120, blue), true));
    reply.closeAtEnd = false;
    server.setReply(reply);
    QElapsedTimer clock;
    clock.start();
    v = open(60);
    ASSERT_TRUE(waitFor([&] { return shows(v, red); }));
    const qint64 redAt = clock.elapsed();
    EXPECT_TRUE(status(v).startsWith(QStringLiteral("Streaming"))) << status(v).toStdString();
    ASSERT_TRUE(waitFor([&] { return status(v).startsWith(QStringLiteral("No data from the server for ")); }));
    EXPECT_GE(clock.elapsed() - redAt, 4500);
    EXPECT_EQ(status(v), QStringLiteral("No data from the server for 5 s"));
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("No data from the server for 6 s"); }));
    silenceSeen = true;
    ASSERT_TRUE(waitFor([&] { return shows(v, blue); }));
    EXPECT_TRUE(waitFor([&] { return status(v).startsWith(QStringLiteral("Streaming")); }));
    delete v;
}

} // namespace
