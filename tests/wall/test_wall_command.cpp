#include "CheckCatalog.h"
#include "ErrorBox.h"
#include "JpegEncoder.h"
#include "MainWindowTest.h"
#include "ScopedSeam.h"
#include "TestHttpServer.h"
#include "TfrView.h"
#include "TfrWall.h"
#include "WallGrid.h"
#include "WallRefresher.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

class WallCommand : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(server.listen());
        const QByteArray picture =
            JpegEncoder::encode(40, 30, {}, [](int, int y, JSAMPLE *p) { p[0] = p[1] = p[2] = JSAMPLE(y * 8); });
        server.setScript([picture](const QByteArray &) {
            return TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, picture);
        });
        makeCheckCatalog(dataFolder(), {{QStringLiteral("Harbour"), server.url(QStringLiteral("/harbour.jpg"))},
                                        {QStringLiteral("Bridge"), server.url(QStringLiteral("/bridge.jpg"))}});
        Registry().writeDefaults();
        returningUser(QStringLiteral("World"));
    }
    // The main window closes its walls and viewers when it goes, so the
    // fixture's own TearDown is enough.
    static QList<TfrWall *> walls()
    {
        QList<TfrWall *> found;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *wall = qobject_cast<TfrWall *>(w))
                found << wall;
        }
        return found;
    }

    TestHttpServer server;
    QStringList errors;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
};

TEST_F(WallCommand, theCommandOpensOneWallPerCategoryWhoseTilesOpenViewers)
{
    start();
    ASSERT_EQ(listed(), (QStringList{QStringLiteral("Bridge"), QStringLiteral("Harbour")}));
    QAction *command = window->findChild<QAction *>(QStringLiteral("CameraWall"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("Camera &Wall"));
    EXPECT_EQ(command->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    // After the existing items of the menu, and after Move on the tool bar.
    const QList<QAction *> menu = window->findChild<QMenu *>(QStringLiteral("Camlets1"))->actions();
    EXPECT_EQ(menu.last(), command);
    const QList<QAction *> tools = window->findChild<QToolBar *>(QStringLiteral("ToolBar1"))->actions();
    const qsizetype move = tools.indexOf(window->findChild<QAction *>(QStringLiteral("MoveCamlet")));
    ASSERT_GE(move, 0);
    EXPECT_EQ(tools.value(move + 1), command);

    triggerAction("CameraWall");
    ASSERT_EQ(walls().size(), 1);
    TfrWall *wall = walls().first();
    EXPECT_EQ(wall->windowTitle(), QStringLiteral("Camera Wall - World"));
    EXPECT_TRUE(wall->isVisible());
    // The tiles in the list's order.
    ASSERT_EQ(wall->refresher()->tileCount(), 2);
    EXPECT_TRUE(wall->refresher()->tile(0).url.endsWith(QStringLiteral("/bridge.jpg")));
    EXPECT_TRUE(wall->refresher()->tile(1).url.endsWith(QStringLiteral("/harbour.jpg")));

    // Asking again brings the same wall back.
    wall->showMinimized();
    triggerAction("CameraWall");
    ASSERT_EQ(walls().size(), 1);
    EXPECT_EQ(walls().first(), wall);
    EXPECT_FALSE(wall->isMinimized());

    // A tile opens its camlet's viewer, as View does.
    auto *grid = wall->findChild<WallGrid *>(QStringLiteral("WallGrid"));
    ASSERT_NE(grid, nullptr);
    QTest::keyClick(grid, Qt::Key_Return); // the first tile has the focus
    QStringList viewers;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TfrView *>(w) && w->isVisible())
            viewers << w->windowTitle();
    }
    EXPECT_EQ(viewers, QStringList{QStringLiteral("Bridge")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
