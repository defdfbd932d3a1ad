// A wall that the window system reports as out of sight (minimised, or
// covered whole by another window) starts no downloads, and resumes at once
// when it is seen again.
#include "DownloadScheduler.h"
#include "JpegEncoder.h"
#include "PictureDecodeWorker.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TestApplication.h"
#include "TfrWall.h"
#include "WallRefresher.h"
#include "WallServer.h"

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
        WallServer server([&](const QByteArray &, int) { return WallServer::picture(body); }, 0);
        TfrWall wall(QStringLiteral("World"),
                     {WallCamlet{1, QStringLiteral("Cam"), server.url(1, QStringLiteral("/cam.jpg")), QVariant(1)}},
                     &scheduler, DownloadScheduler::DefaultLane, settings);
        wall.setGeometry(100, 100, 400, 300);
        wall.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wall)) << how;
        WallRefresher *refresher = wall.refresher();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !refresher->tile(0).picture.isNull(); }, 10000)) << how;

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
        const int before = server.requests;
        QTest::qWait(500);

        const qint64 shownAt = server.now();
        if (covered)
            cover.hide();
        else
            wall.showNormal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests == before + 1; }, 5000)) << how;
        // The first request after it went out of sight is the one its return started.
        EXPECT_GE(server.requestTimes["/cam.jpg"].at(before), shownAt) << how;
        EXPECT_LT(server.requestTimes["/cam.jpg"].at(before) - shownAt, 1000) << how;
        EXPECT_FALSE(refresher->isWallHidden()) << how;
    }
}

} // namespace
