#include "DownloadScheduler.h"
#include "HelpSystem.h"
#include "JpegEncoder.h"
#include "PictureDecodeWorker.h"
#include "Registry.h"
#include "ScopedSeam.h"
#include "SettingsKeys.h"
#include "SettingsSchema.h"
#include "TestApplication.h"
#include "TestHttpServer.h"
#include "TfrWall.h"
#include "WallGrid.h"
#include "WallRefresher.h"

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class WallWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = dir.filePath(QStringLiteral("settings.sqlite"));
        Registry store(settings);
        store.openKey(QString::fromLatin1(SettingsKeys::Proxy), true).writeBool(QStringLiteral("UseProxy"), false);
        scheduler.setLimits(WallRefresher::PerHost, WallRefresher::Total);
    }
    void TearDown() override { PictureDecodeWorker::waitForIdle(5000); }

    QList<WallCamlet> camlets(const TestHttpServer &server, int count)
    {
        QList<WallCamlet> list;
        for (int i = 0; i < count; ++i)
            list << WallCamlet{100 + i, QStringLiteral("<b>Cam %1</b>").arg(i),
                               server.urlOn(1, QStringLiteral("/cam%1.jpg").arg(i)), QVariant(30)};
        return list;
    }

    QTemporaryDir dir;
    QString settings;
    DownloadScheduler scheduler;
};

TEST_F(WallWindowTest, tilesShowPicturesOpenViewersByKeyAndTheWallRemembersItsPlace)
{
    const QByteArray body = JpegEncoder::encode(320, 180, {}, [](int, int, JSAMPLE *p) { p[0] = p[1] = p[2] = 120; });
    TestHttpServer server;
    ASSERT_TRUE(server.listenOnLoopbackHosts());
    server.setScript([&](const QByteArray &request) {
        return TestHttpServer::pathOf(request) == "/cam2.jpg"
                   ? TestHttpServer::Reply::http(404, "Not Found", {"Content-Length: 0"})
                   : TestHttpServer::Reply::picture(body);
    });
    {
        TfrWall wall(QStringLiteral("Favorites"), camlets(server, 4), &scheduler, DownloadScheduler::DefaultLane,
                     settings);
        EXPECT_EQ(wall.windowTitle(), QStringLiteral("Camera Wall - Favorites"));
        wall.resize(700, 500);
        wall.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wall));
        WallRefresher *refresher = wall.refresher();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !refresher->tile(0).picture.isNull() && !refresher->tile(3).picture.isNull() &&
                       !refresher->tile(2).failureText.isEmpty();
            },
            10000));
        EXPECT_TRUE(refresher->tile(2).picture.isNull());
        EXPECT_EQ(refresher->tile(2).failureText, QStringLiteral("File not found"));
        // 16:9 pictures in 700 x 500: two columns.
        auto *grid = wall.findChild<WallGrid *>(QStringLiteral("WallGrid"));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->grid().columns, 2);
        // The block of tiles sits in the middle of the room it leaves.
        const QRect block = grid->tileRect(0).united(grid->tileRect(3));
        EXPECT_LE(qAbs(block.left() - (grid->width() - 1 - block.right())), 1);
        EXPECT_LE(qAbs(block.top() - (grid->height() - 1 - block.bottom())), 1);
        EXPECT_GT(block.left() + block.top(), 0);

        QSignalSpy view(&wall, &TfrWall::viewRequested);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Enter);
        QTest::keyClick(grid, Qt::Key_Up);
        QTest::mouseDClick(grid, Qt::LeftButton, {}, grid->tileRect(2).center());
        ASSERT_EQ(view.size(), 3);
        EXPECT_EQ(view[0][0].toLongLong(), 100);
        EXPECT_EQ(view[1][0].toLongLong(), 103);
        EXPECT_EQ(view[2][0].toLongLong(), 102);

        // F1 opens the wall's own help topic.
        QList<int> topics;
        {
            ScopedSeam<HelpSystem::Handler> help(&HelpSystem::setHandler,
                                                 [&](const QString &, int context) { topics << context; });
            QTest::keyClick(grid, Qt::Key_F1);
        }
        EXPECT_EQ(topics, QList<int>{TfrWall::HelpContext});

        wall.move(40, 30);
        wall.resize(640, 480);
        wall.findChild<QAction *>(QStringLiteral("CloseWall"))->trigger();
        EXPECT_FALSE(wall.isVisible());
    }
    Registry store(settings);
    const QString stored = store.openKey(Settings::WallPlaces.keyPath(), false).read(Settings::WallPlaces);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("Favorites:"))) << stored.toStdString();
    TfrWall again(QStringLiteral("Favorites"), camlets(server, 1), &scheduler, DownloadScheduler::DefaultLane,
                  settings);
    EXPECT_EQ(again.size(), QSize(640, 480));
    TfrWall other(QStringLiteral("World"), camlets(server, 1), &scheduler, DownloadScheduler::DefaultLane, settings);
    EXPECT_NE(other.size(), QSize(640, 480));
}

} // namespace
