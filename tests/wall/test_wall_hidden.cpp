// A wall that the window system reports as out of sight (minimised, or
// covered whole by another window) starts no downloads, and resumes at once
// when it is seen again.
#include "DownloadScheduler.h"
#include "JpegEncoder.h"
#include "PictureDecodeWorker.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TestApplication.h"
#include "TestHttpServer.h"
#include "TfrWall.h"
#include "WallRefresher.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class WallHiddenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
        ensureTestApplication();
    }
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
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

TEST_F(WallHiddenTest, aMinimisedOrCoveredWallFetchesNothingUntilItIsSeenAgain)
{
    const QByteArray body = JpegEncoder::encode(160, 90, {}, [](int, int, JSAMPLE *p) { p[0] = p[1] = p[2] = 120; });
    for (const bool covered : {false, true}) {
        const char *how = covered ? "covered" : "minimised";
        TestHttpServer server;
        ASSERT_TRUE(server.listenOnLoopbackHosts());
        server.setReply(TestHttpServer::Reply::picture(body));
        TfrWall wall(QStringLiteral("World"),
                     {WallCamlet{1, QStringLiteral("Cam"), server.urlOn(1, QStringLiteral("/cam.jpg")), QVariant(1)}},
                     &scheduler, DownloadScheduler::DefaultLane, settings);
        wall.setGeometry(100, 100, 400, 300);
        wall.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wall)) << how;
        WallRefresher *refresher = wall.refresher();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !refresher->tile(0).picture.isNull(); }, 10000)) << how;
        // A tile without a window, refreshed every second on the same
        // scheduler: nothing hides it, so its downloads mark the time that
        // passes while the wall is out of sight.
        WallRefresher witness(&scheduler, DownloadScheduler::DefaultLane, settings);
        witness.addTile(server.urlOn(2, QStringLiteral("/witness.jpg")), 1);
        witness.start();

        QWidget cover;
        if (covered) {
            cover.setGeometry(QGuiApplication::primaryScreen()->geometry());
            cover.show();
        } else {
            wall.showMinimized();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return refresher->isWallHidden(); }, 5000)) << how;
        // Out of sight past the time the next picture was due, with nothing
        // on its way that started before.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return refresher->tile(0).due.hasExpired() && !refresher->tile(0).inFlight; }, 5000))
            << how;
        const qsizetype before = server.requestTimes("/cam.jpg").size();
        // Two more downloads of the witness, a second apart, came after the
        // wall's tile was due; it sent nothing meanwhile.
        const qsizetype witnessed = server.requestTimes("/witness.jpg").size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestTimes("/witness.jpg").size() >= witnessed + 2; }, 10000))
            << how;
        EXPECT_EQ(server.requestTimes("/cam.jpg").size(), before) << how;

        const qint64 shownAt = server.now();
        if (covered)
            cover.hide();
        else
            wall.showNormal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestTimes("/cam.jpg").size() == before + 1; }, 5000)) << how;
        // The first request after it went out of sight is the one its return started.
        EXPECT_GE(server.requestTimes("/cam.jpg").at(before), shownAt) << how;
        EXPECT_LT(server.requestTimes("/cam.jpg").at(before) - shownAt, 1000) << how;
        EXPECT_FALSE(refresher->isWallHidden()) << how;
    }
}

} // namespace
