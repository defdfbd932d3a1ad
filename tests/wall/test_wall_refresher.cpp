#include "DownloadScheduler.h"
#include "JpegEncoder.h"
#include "PictureDecodeWorker.h"
#include "PrivateTempFolder.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "WallRefresher.h"
#include "WallServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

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

    QTemporaryDir dir;
    QString settings;
    DownloadScheduler scheduler;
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
    const QByteArray body = jpeg(64, 48);
    WallServer server([&](const QByteArray &, int) { return WallServer::picture(body); }, 150);
    // Two walls on one scheduler: 24 tiles on 5 hosts, all due every second.
    WallRefresher first(&scheduler, DownloadScheduler::DefaultLane, settings);
    WallRefresher second(&scheduler, DownloadScheduler::DefaultLane, settings);
    for (int i = 0; i < 24; ++i)
        (i % 2 ? first : second).addTile(server.url(1 + i % 5, QStringLiteral("/cam%1.jpg").arg(i)), 1);
    first.start();
    second.start();
    // Every tile twice at least: its second request came after its first ended.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (server.requestTimes.size() < 24)
                return false;
            for (const auto &[path, times] : server.requestTimes) {
                if (times.size() < 2)
                    return false;
            }
            return true;
        },
        30000));
    ASSERT_EQ(server.peakPerHost.size(), 5u);
    for (const auto &[host, peak] : server.peakPerHost)
        EXPECT_EQ(peak, 2) << host.toStdString();
    EXPECT_EQ(server.peakTotal, 8);
    for (const auto &[path, peak] : server.peakPerPath)
        EXPECT_EQ(peak, 1) << path.toStdString();
    for (int i = 0; i < first.tileCount(); ++i)
        EXPECT_FALSE(first.tile(i).picture.isNull()) << i;
}

TEST_F(WallRefresherTest, theIntervalCountsFromTheEndOfADownloadAndFailuresBackOff)
{
    const QByteArray body = jpeg(64, 48);
    // A good picture, then failures.
    WallServer server(
        [&](const QByteArray &, int number) {
            return number == 1 ? WallServer::picture(body)
                               : QByteArray("HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
        },
        400);
    WallRefresher refresher(&scheduler, DownloadScheduler::DefaultLane, settings);
    refresher.addTile(server.url(1, QStringLiteral("/cam.jpg")), 1);
    refresher.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestTimes["/cam.jpg"].size() == 3; }, 20000));
    const QList<qint64> times = server.requestTimes["/cam.jpg"];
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

TEST_F(WallRefresherTest, hiddenTilesStartNothingAndResumeAtOnceWhenShown)
{
    const QByteArray body = jpeg(64, 48);
    for (const bool wholeWall : {true, false}) {
        WallServer server([&](const QByteArray &, int) { return WallServer::picture(body); }, 50);
        WallRefresher refresher(&scheduler, DownloadScheduler::DefaultLane, settings);
        refresher.addTile(server.url(1, QStringLiteral("/cam.jpg")), 1);
        refresher.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !refresher.tile(0).picture.isNull(); }, 10000));
        if (wholeWall)
            refresher.setWallHidden(true);
        else
            refresher.setTileVisible(0, false);
        // Hidden past the moment the next download was due.
        ASSERT_TRUE(QTest::qWaitFor([&] { return refresher.tile(0).due.hasExpired(); }, 5000));
        QTest::qWait(300);
        const qint64 shownAt = server.now();
        if (wholeWall)
            refresher.setWallHidden(false);
        else
            refresher.setTileVisible(0, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestTimes["/cam.jpg"].size() == 2; }, 5000));
        // The next connection is the one the showing started, and it came at once.
        const qint64 next = server.requestTimes["/cam.jpg"][1];
        EXPECT_GE(next, shownAt) << (wholeWall ? "minimised wall" : "scrolled-out tile");
        EXPECT_LT(next - shownAt, 500) << (wholeWall ? "minimised wall" : "scrolled-out tile");
    }
}

TEST_F(WallRefresherTest, aLargePictureIsKeptOnlyAsLargeAsItsTileShowsIt)
{
    const QByteArray body = jpeg(1920, 1080);
    WallServer server([&](const QByteArray &, int) { return WallServer::picture(body); }, 0);
    WallRefresher refresher(&scheduler, DownloadScheduler::DefaultLane, settings);
    refresher.setTileSize(QSize(320, 180));
    refresher.addTile(server.url(1, QStringLiteral("/hd.jpg")), 60);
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
