#include "DownloadScheduler.h"
#include "JpegEncoder.h"
#include "PictureDecodeWorker.h"
#include "PrivateTempFolder.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TestHttpServer.h"
#include "WallRefresher.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

QByteArray jpeg(int width, int height)
{
    return JpegEncoder::encode(width, height, {}, [](int x, int y, JSAMPLE *p) {
        p[0] = JSAMPLE(x);
        p[1] = JSAMPLE(y);
        p[2] = 90;
    });
}

class WallRefresherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = dir.filePath(QStringLiteral("settings.sqlite"));
        Registry store(settings);
        store.openKey(QString::fromLatin1(SettingsKeys::Proxy), true).writeBool(QStringLiteral("UseProxy"), false);
        scheduler.setLimits(WallRefresher::PerHost, WallRefresher::Total);
    }
    void TearDown() override { PictureDecodeWorker::waitForIdle(5000); }

    // Every 127.0.0.x is a host of its own; each answer comes pauseMs after
    // its request.
    void serve(int pauseMs, TestHttpServer::Script script)
    {
        ASSERT_TRUE(server.listenOnLoopbackHosts());
        server.setAnswerDelay(pauseMs);
        server.setScript(std::move(script));
    }
    void serve(int pauseMs, const QByteArray &picture)
    {
        serve(pauseMs, [picture](const QByteArray &) { return TestHttpServer::Reply::picture(picture); });
    }

    QTemporaryDir dir;
    QString settings;
    DownloadScheduler scheduler;
    TestHttpServer server;
};

TEST_F(WallRefresherTest, aTilesIntervalIsReadFromTheStoredUpdateAsAViewerReadsIt)
{
    WallRefresher refresher(&scheduler, DownloadScheduler::DefaultLane, settings);
    const struct
    {
        QVariant stored;
        qint32 seconds;
    } cases[] = {
        {QVariant(qint64(45)), 45},
        {QVariant(QStringLiteral("30")), 30},
        {QVariant(20.7), 20}, // cut, not rounded
        {QVariant(), 15},
        {QVariant(QString()), 15},
        {QVariant(QStringLiteral("soon")), 15},
        {QVariant(qint64(0)), 15},
        {QVariant(qint64(-3)), 15},
        {QVariant(1e30), 15},
        {QVariant(QStringLiteral("99999999999999999999")), 15},
    };
    for (const auto &c : cases) {
        const int index = refresher.addTile(QStringLiteral("http://127.0.0.1:9/cam.jpg"), c.stored);
        EXPECT_EQ(refresher.tile(index).intervalSeconds, c.seconds) << c.stored.toString().toStdString();
    }
}

// The tiles' downloads lie in a folder inside the run's private one, which
// the next start sweeps away should this run be killed.
TEST_F(WallRefresherTest, theTilesFolderLiesInsideTheRunsPrivateFolder)
{
    const QString own = PrivateTempFolder::path();
    ASSERT_FALSE(own.isEmpty());
    const auto wallFolders = [&] {
        return QDir(own).entryList({QStringLiteral("wall-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    ASSERT_TRUE(wallFolders().isEmpty());
    {
        WallRefresher refresher(&scheduler, DownloadScheduler::DefaultLane, settings);
        refresher.addTile(QStringLiteral("http://127.0.0.1:9/cam.jpg"), 60);
        refresher.setWallHidden(true);
        refresher.start();
        EXPECT_EQ(wallFolders().size(), 1);
    }
    EXPECT_TRUE(wallFolders().isEmpty());
}

TEST_F(WallRefresherTest, wallsTogetherKeepTwoPerHostEightInAllAndOneRequestPerTile)
{
    serve(150, jpeg(64, 48));
    // Two walls on one scheduler: 24 tiles on 5 hosts, all due every second.
    WallRefresher first(&scheduler, DownloadScheduler::DefaultLane, settings);
    WallRefresher second(&scheduler, DownloadScheduler::DefaultLane, settings);
    for (int i = 0; i < 24; ++i)
        (i % 2 ? first : second).addTile(server.urlOn(1 + i % 5, QStringLiteral("/cam%1.jpg").arg(i)), 1);
    first.start();
    second.start();
    // Every tile twice at least: its second request came after its first ended.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto requests = server.requestTimesPerPath();
            if (requests.size() < 24)
                return false;
            for (const auto &[path, times] : requests) {
                if (times.size() < 2)
                    return false;
            }
            return true;
        },
        30000));
    ASSERT_EQ(server.peakPerHost().size(), 5u);
    for (const auto &[host, peak] : server.peakPerHost())
        EXPECT_EQ(peak, 2) << host.toStdString();
    EXPECT_EQ(server.peakTotal(), 8);
    for (const auto &[path, peak] : server.peakPerPath())
        EXPECT_EQ(peak, 1) << path.toStdString();
    for (int i = 0; i < first.tileCount(); ++i)
        EXPECT_FALSE(first.tile(i).picture.isNull()) << i;
}

TEST_F(WallRefresherTest, theIntervalCountsFromTheEndOfADownloadAndFailuresBackOff)
{
    const QByteArray body = jpeg(64, 48);
    // A good picture, then failures.
    serve(400, [&](const QByteArray &) {
        return server.requestCount() == 1
                   ? TestHttpServer::Reply::picture(body)
                   : TestHttpServer::Reply::http(503, "Service Unavailable", {"Content-Length: 0"});
    });
    WallRefresher refresher(&scheduler, DownloadScheduler::DefaultLane, settings);
    refresher.addTile(server.urlOn(1, QStringLiteral("/cam.jpg")), 1);
    refresher.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestTimes("/cam.jpg").size() == 3; }, 20000));
    const QList<qint64> times = server.requestTimes("/cam.jpg");
    // 1 s after the first download's end (it took 400 ms), then 2 s after the failed one's.
    EXPECT_GE(times[1] - times[0], 1400);
    EXPECT_LT(times[1] - times[0], 2400);
    EXPECT_GE(times[2] - times[1], 2400);
    EXPECT_LT(times[2] - times[1], 3600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresher.tile(0).failures == 2; }, 5000));
    const WallRefresher::Tile &tile = refresher.tile(0);
    EXPECT_FALSE(tile.failureText.isEmpty());
    // What a viewer's status line would say.
    EXPECT_EQ(tile.failureText, QStringLiteral("Service Unavailable"));
    // The last good picture stays.
    EXPECT_EQ(tile.picture.size(), QSize(64, 48));
    // The next try waits 4 s.
    EXPECT_GT(tile.due.remainingTime(), 3000);
}

// A tile out of sight sends nothing; that nothing came is shown by the
// connections that did come: a tile of another wall that stays in sight,
// refreshed every second too, gets two downloads after the hidden tile came
// due, and all that time the hidden tile's path has no request.
TEST_F(WallRefresherTest, hiddenTilesStartNothingAndResumeAtOnceWhenShown)
{
    serve(50, jpeg(64, 48));
    for (const bool wholeWall : {true, false}) {
        SCOPED_TRACE(wholeWall ? "minimised wall" : "scrolled-out tile");
        const QByteArray hiddenPath = wholeWall ? "/wall.jpg" : "/tile.jpg";
        WallRefresher refresher(&scheduler, DownloadScheduler::DefaultLane, settings);
        refresher.addTile(server.urlOn(1, QString::fromLatin1(hiddenPath)), 1);
        WallRefresher witness(&scheduler, DownloadScheduler::DefaultLane, settings);
        const QByteArray witnessPath = hiddenPath + "-witness";
        witness.addTile(server.urlOn(2, QString::fromLatin1(witnessPath)), 1);
        refresher.start();
        witness.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !refresher.tile(0).picture.isNull(); }, 10000));
        if (wholeWall)
            refresher.setWallHidden(true);
        else
            refresher.setTileVisible(0, false);
        // Hidden past the moment the next download was due.
        ASSERT_TRUE(QTest::qWaitFor([&] { return refresher.tile(0).due.hasExpired(); }, 5000));
        const int hiddenRequests = int(server.requestTimes(hiddenPath).size());
        const qsizetype witnessed = server.requestTimes(witnessPath).size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestTimes(witnessPath).size() >= witnessed + 2; }, 10000));
        EXPECT_EQ(server.requestTimes(hiddenPath).size(), hiddenRequests);

        const qint64 shownAt = server.now();
        if (wholeWall)
            refresher.setWallHidden(false);
        else
            refresher.setTileVisible(0, true);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return server.requestTimes(hiddenPath).size() == hiddenRequests + 1; }, 5000));
        // The next connection is the one the showing started, and it came at once.
        const qint64 next = server.requestTimes(hiddenPath).last();
        EXPECT_GE(next, shownAt);
        EXPECT_LT(next - shownAt, 500);
    }
}

// Both places of a tile's host are held (a viewer's download and another
// transfer, neither of which ends): the tile fails with the time it waited and
// backs off as after any failure; once a place comes free it gets its picture.
TEST_F(WallRefresherTest, aTileThatGetsNoPlaceOnItsHostFailsAndTriesAgain)
{
    serve(0, jpeg(64, 48));
    const QString host = QStringLiteral("127.0.0.3");
    scheduler.claim(host);
    scheduler.enqueue({.host = host, .start = [] {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.runningOn(host) == 2; }, 5000));
    WallRefresher refresher(&scheduler, DownloadScheduler::DefaultLane, settings);
    refresher.setShortestWaitMs(1000);
    refresher.addTile(server.urlOn(3, QStringLiteral("/busy.jpg")), 1);
    refresher.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresher.tile(0).failures == 1; }, 5000));
    EXPECT_EQ(refresher.tile(0).failureText, QStringLiteral("waited 2 s for the host"));
    EXPECT_FALSE(refresher.tile(0).inFlight);
    EXPECT_GT(refresher.tile(0).due.remainingTime(), 1000); // the back-off after one failure: 2 s
    EXPECT_EQ(scheduler.queuedCount(), 0);
    EXPECT_EQ(server.requestCount(), 0);
    scheduler.release(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refresher.tile(0).picture.isNull(); }, 10000));
    EXPECT_EQ(refresher.tile(0).failures, 0);
    EXPECT_EQ(server.requestCount(), 1);
}

// A wall that goes while its tiles wait for a place takes their work out of
// the queue the walls share: the host's next free place goes to another wall.
TEST_F(WallRefresherTest, aWallThatGoesLeavesNoWorkInTheSharedQueue)
{
    serve(0, jpeg(64, 48));
    const QString host = QStringLiteral("127.0.0.4");
    scheduler.claim(host);
    scheduler.enqueue({.host = host, .start = [] {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.runningOn(host) == 2; }, 5000));
    auto gone = std::make_unique<WallRefresher>(&scheduler, DownloadScheduler::DefaultLane, settings);
    for (int i = 0; i < 3; ++i)
        gone->addTile(server.urlOn(4, QStringLiteral("/gone%1.jpg").arg(i)), 1);
    gone->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.queuedCount() == 3; }, 5000));
    gone.reset();
    EXPECT_EQ(scheduler.queuedCount(), 0);

    WallRefresher staying(&scheduler, DownloadScheduler::DefaultLane, settings);
    staying.addTile(server.urlOn(4, QStringLiteral("/staying.jpg")), 60);
    staying.start();
    scheduler.release(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !staying.tile(0).picture.isNull(); }, 10000));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requestTimes("/staying.jpg").size(), 1);
}

// Eight tiles on servers that never finish a picture (a stream of text
// parts, a picture a byte at a time) would hold every place the walls have:
// each transfer ends at the tiles' limit as a failure and backs off, and the
// good tiles of that wall and of a second one get their pictures meanwhile.
TEST_F(WallRefresherTest, transfersWithoutEndFailAtTheLimitAndLeaveThePlacesToOthers)
{
    const QByteArray picture = jpeg(64, 48);
    serve(0, [picture](const QByteArray &request) {
        const QByteArray path = TestHttpServer::pathOf(request);
        TestHttpServer::Reply reply;
        reply.closeAtEnd = false;
        if (path.startsWith("/text")) {
            reply.then("HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=b\r\n\r\n--b\r\n");
            for (int i = 0; i < 300; ++i)
                reply.then("Content-Type: text/plain\r\n\r\nstill here\r\n--b\r\n", 100);
        } else if (path.startsWith("/trickle")) {
            reply.then("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 100000\r\n\r\n");
            for (int i = 0; i < 600; ++i)
                reply.then("x", 50);
        } else {
            return TestHttpServer::Reply::picture(picture);
        }
        return reply;
    });
    WallRefresher bad(&scheduler, DownloadScheduler::DefaultLane, settings);
    WallRefresher other(&scheduler, DownloadScheduler::DefaultLane, settings);
    for (WallRefresher *wall : {&bad, &other})
        wall->setShortestWaitMs(1500);
    // Two of each kind on each of four hosts: every place of the walls.
    for (int i = 0; i < 8; ++i)
        bad.addTile(server.urlOn(1 + i / 2, (i % 2 ? QStringLiteral("/text%1") : QStringLiteral("/trickle%1")).arg(i)),
                    1);
    const int good = bad.addTile(server.urlOn(5, QStringLiteral("/good.jpg")), 1);
    other.addTile(server.urlOn(6, QStringLiteral("/other.jpg")), 1);
    bad.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.runningCount() == 8; }, 10000));
    other.start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !bad.tile(good).picture.isNull() && !other.tile(0).picture.isNull(); }, 20000));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return bad.tile(i).failures >= 1; }, 10000)) << i;
        EXPECT_EQ(bad.tile(i).failureText, QStringLiteral("The download took longer than 2 seconds")) << i;
        EXPECT_TRUE(bad.tile(i).picture.isNull());
    }
    EXPECT_LE(server.peakTotal(), 8);
}

// A server that asks for a pause gets it, as from the check; one that refuses
// the camlet (a password missing or wrong) is not asked again. A tile on
// another host, refreshed every second, is the clock that shows nothing came.
TEST_F(WallRefresherTest, tilesKeepToRetryAfterAndNeverRetryARefusal)
{
    const struct
    {
        int code;
        QByteArray reason;
        QByteArray retryAfter;
        qint64 leastGapMs; // before the second request; -1: none comes
    } cases[] = {
        {429, "Too Many Requests", "3", 3000},  {503, "Service Unavailable", "3", 3000},
        {503, "Service Unavailable", "", 2000}, // the back-off alone
        {401, "Unauthorized", "", -1},          {403, "Forbidden", "", -1},
    };
    serve(0, [](const QByteArray &request) {
        const QByteArray path = TestHttpServer::pathOf(request);
        if (path.startsWith("/witness"))
            return TestHttpServer::Reply::picture(jpeg(32, 24));
        // "/code-reason-retryAfter"
        const QList<QByteArray> parts = path.mid(1).split('-');
        QList<QByteArray> headers{"Content-Length: 0"};
        if (!parts[2].isEmpty())
            headers << "Retry-After: " + parts[2];
        return TestHttpServer::Reply::http(parts[0].toInt(), QByteArray(parts[1]).replace('_', ' '), headers);
    });
    int host = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QByteArray path =
            "/" + QByteArray::number(c.code) + "-" + QByteArray(c.reason).replace(' ', '_') + "-" + c.retryAfter;
        WallRefresher refresher(&scheduler, DownloadScheduler::DefaultLane, settings);
        refresher.addTile(server.urlOn(host++, QString::fromLatin1(path)), 1);
        const QByteArray witnessPath = "/witness" + path;
        WallRefresher witness(&scheduler, DownloadScheduler::DefaultLane, settings);
        witness.addTile(server.urlOn(host++, QString::fromLatin1(witnessPath)), 1);
        refresher.start();
        witness.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return refresher.tile(0).failures == 1; }, 10000));
        EXPECT_EQ(refresher.tile(0).failureText, QString::fromLatin1(c.reason));
        EXPECT_EQ(refresher.tile(0).stopped, c.leastGapMs < 0);
        if (c.leastGapMs >= 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestTimes(path).size() == 2; }, 10000));
            const QList<qint64> times = server.requestTimes(path);
            EXPECT_GE(times[1] - times[0], c.leastGapMs);
            continue;
        }
        // Four refreshes of the witness later, still the one request.
        const qsizetype witnessed = server.requestTimes(witnessPath).size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestTimes(witnessPath).size() >= witnessed + 4; }, 15000));
        EXPECT_EQ(server.requestTimes(path).size(), 1);
        EXPECT_TRUE(refresher.tile(0).due.isForever());
        EXPECT_FALSE(refresher.tile(0).inFlight);
    }
}

TEST(WallRefresherRules, aTileWaitsForItsHostTwiceItsIntervalAndAtLeastAMinute)
{
    const int expected[][2] = {{1, 60'000}, {30, 60'000}, {31, 62'000}, {600, 1'200'000}, {0, 60'000}};
    for (const auto &[interval, ms] : expected)
        EXPECT_EQ(WallRefresher::waitLimitMs(interval), ms) << interval;
    EXPECT_EQ(WallRefresher::waitLimitMs(1, 1000), 2000);
    EXPECT_EQ(WallRefresher::waitLimitMs(2'000'000'000), std::numeric_limits<int>::max());
}

// A tile made larger shows its picture at the new size at once, decoded
// again from the bytes it kept, without asking the server; made smaller, it
// keeps the picture it has.
TEST_F(WallRefresherTest, anEnlargedTileIsDecodedAgainFromItsKeptBytes)
{
    serve(0, jpeg(640, 480));
    WallRefresher refresher(&scheduler, DownloadScheduler::DefaultLane, settings);
    refresher.setTileSize(QSize(80, 60));
    refresher.addTile(server.urlOn(1, QStringLiteral("/big.jpg")), 600);
    refresher.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refresher.tile(0).picture.isNull(); }, 10000));
    EXPECT_EQ(refresher.tile(0).picture.size(), QSize(80, 60));
    int changes = 0;
    QObject::connect(&refresher, &WallRefresher::tileChanged, [&] { ++changes; });
    refresher.setTileSize(QSize(320, 240));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresher.tile(0).picture.size() == QSize(320, 240); }, 5000));
    EXPECT_EQ(changes, 1);
    refresher.setTileSize(QSize(160, 120));
    refresher.setTileSize(QSize(400, 240)); // its picture fits as decoded
    EXPECT_EQ(refresher.tile(0).redecode, 0u);
    EXPECT_EQ(refresher.tile(0).picture.size(), QSize(320, 240));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(WallRefresherTest, aLargePictureIsKeptOnlyAsLargeAsItsTileShowsIt)
{
    serve(0, jpeg(1920, 1080));
    WallRefresher refresher(&scheduler, DownloadScheduler::DefaultLane, settings);
    refresher.setTileSize(QSize(320, 180));
    refresher.addTile(server.urlOn(1, QStringLiteral("/hd.jpg")), 60);
    refresher.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refresher.tile(0).picture.isNull(); }, 10000));
    EXPECT_EQ(refresher.tile(0).picture.size(), QSize(320, 180));
    EXPECT_TRUE(refresher.tile(0).failureText.isEmpty());
    EXPECT_EQ(refresher.tile(0).intervalSeconds, 60);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
