// A wall closed and opened again comes back where its frame was, whatever the
// window manager's frame adds, also after it was closed full screen: its
// place never creeps.
#include "DownloadScheduler.h"
#include "PictureDecodeWorker.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TestApplication.h"
#include "TfrWall.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class WallPlaceTest : public ::testing::Test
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
            GTEST_SKIP() << "needs an X display with a window manager";
        ASSERT_TRUE(dir.isValid());
        settings = dir.filePath(QStringLiteral("settings.sqlite"));
        Registry store(settings);
        store.openKey(QString::fromLatin1(SettingsKeys::Proxy), true).writeBool(QStringLiteral("UseProxy"), false);
    }
    void TearDown() override { PictureDecodeWorker::waitForIdle(5000); }

    // A wall of the category with no camlets, shown and framed.
    std::unique_ptr<TfrWall> open(const QString &category)
    {
        auto wall = std::make_unique<TfrWall>(category, QList<WallCamlet>{}, &scheduler, DownloadScheduler::DefaultLane,
                                              settings);
        wall->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(wall.get()));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return wall->isFullScreen() || !WindowPlacement::frameMargins(wall.get()).isNull(); }, 5000));
        return wall;
    }
    static void trigger(TfrWall &wall, const char *name) { wall.findChild<QAction *>(QLatin1String(name))->trigger(); }

    QTemporaryDir dir;
    QString settings;
    DownloadScheduler scheduler;
};

TEST_F(WallPlaceTest, aWallOpensAgainWhereItsFrameWas)
{
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "closed full screen" : "closed as it was");
        const QString category = fullScreen ? QStringLiteral("Europe") : QStringLiteral("World");
        const QPoint corner(150, 120);
        QSize size;
        {
            auto wall = open(category);
            wall->resize(500, 380);
            wall->move(corner); // the frame's corner, as Qt places a window
            ASSERT_TRUE(QTest::qWaitFor([&] { return wall->frameGeometry().topLeft() == corner; }, 5000))
                << wall->frameGeometry().x() << "," << wall->frameGeometry().y();
            ASSERT_TRUE(QTest::qWaitFor([&] { return wall->size() == QSize(500, 380); }, 5000));
            size = wall->size();
            if (fullScreen) {
                trigger(*wall, "FullScreen");
                ASSERT_TRUE(QTest::qWaitFor([&] { return wall->isFullScreen(); }, 5000));
            }
            wall->close();
        }
        // Three times over: a place that crept would move each time.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            auto wall = open(category);
            if (fullScreen) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return wall->isFullScreen(); }, 5000));
                trigger(*wall, "LeaveFullScreen");
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return !wall->isFullScreen() && !WindowPlacement::frameMargins(wall.get()).isNull(); },
                    5000));
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return wall->frameGeometry().topLeft() == corner; }, 5000))
                << wall->frameGeometry().x() << "," << wall->frameGeometry().y();
            EXPECT_EQ(wall->size(), size);
            if (fullScreen) {
                trigger(*wall, "FullScreen");
                ASSERT_TRUE(QTest::qWaitFor([&] { return wall->isFullScreen(); }, 5000));
            }
            wall->close();
        }
    }
}

} // namespace
