#include "AboutData.h"
#include "BandedPopupMenu.h"
#include "DesktopLinks.h"
#include "ErrorBox.h"
#include "HelpSystem.h"
#include "MainWindowTest.h"
#include "ModalStep.h"
#include "ProgramIcons.h"
#include "ScopedSeam.h"
#include "TfrPreferences.h"
#include "TfrSplash.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

class MainCommands : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        writeCatalog({{QStringLiteral("Harbour"), QStringLiteral("World")}});
        // A first start: the defaults are written and the splash is shown,
        // which the test closes at once.
        QTimer::singleShot(0, [] {
            if (auto *splash = qobject_cast<TfrSplash *>(QApplication::activeModalWidget()))
                splash->close();
        });
        start();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void whenModal(std::function<void(QWidget *)> step) { ::whenModal(window.get(), std::move(step)); }
    static QImage picture(const QIcon &icon)
    {
        return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    QStringList errors;
    QStringList opened;
    QList<QPair<QString, int>> helpRequests;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
    ScopedSeam<DesktopLinks::Opener> opener{&DesktopLinks::setOpener,
                                            [this](const QString &address) { opened << address; }};
    ScopedSeam<HelpSystem::Handler> helpViewer{&HelpSystem::setHandler, [this](const QString &file, int context) {
                                                   helpRequests << qMakePair(file, context);
                                               }};
};

TEST_F(MainCommands, preferencesOpensTheDialogModallyOverTheMainWindowAndDestroysIt)
{
    for (bool byKey : {false, true}) {
        if (byKey) {
            window->activateWindow(); // back from the dialog
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        bool seen = false;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TfrPreferences *>(modal);
            ASSERT_NE(dialog, nullptr);
            seen = true;
            EXPECT_EQ(dialog->parentWidget(), window.get());
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral(" Preferences"));
            EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("eName"))->text(),
                      QStringLiteral("Glimmerscope user"));
            dialog->findChild<QPushButton *>(QStringLiteral("bCancel"))->click();
        });
        if (byKey)
            QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
        else
            triggerAction("Preferences");
        EXPECT_TRUE(seen) << (byKey ? "Ctrl+P" : "menu");
        EXPECT_TRUE(window->findChildren<TfrPreferences *>().isEmpty()) << "destroyed after closing";
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MainCommands, aboutShowsTheAboutFormUntilOk)
{
    bool seen = false;
    whenModal([&](QWidget *modal) {
        auto *about = qobject_cast<TfrSplash *>(modal);
        ASSERT_NE(about, nullptr);
        seen = true;
        auto *ok = about->findChild<QPushButton *>(QStringLiteral("bOK"));
        EXPECT_TRUE(ok->isVisible());
        // Centred on the window.get() window; Esc does not close it.
        const QPoint centre = window->frameGeometry().center();
        EXPECT_LE((about->frameGeometry().center() - centre).manhattanLength(), 2);
        QTest::keyClick(about, Qt::Key_Escape);
        EXPECT_TRUE(about->isVisible());
        ok->click();
    });
    triggerAction("About");
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainCommands, helpTopicsOpensTheContentsOfTheProgramsHelpFile)
{
    triggerAction("HelpTopics");
    QTest::keyClick(window.get(), Qt::Key_F1);
    const auto contents = qMakePair(programFolder + QStringLiteral("Help/Glimmerscope.hlp"), HelpSystem::Contents);
    EXPECT_EQ(helpRequests, QList({contents, contents}));
}

TEST_F(MainCommands, checkNewVersionOpensTheProductSite)
{
    triggerAction("CheckNewVersion");
    EXPECT_EQ(opened, QStringList{QString::fromLatin1(AboutData::WebSite)});
}

TEST_F(MainCommands, aCommandShowsTheSameIconInTheMenuTheToolBarAndThePopUpMenu)
{
    struct Command
    {
        const char *menuItem;
        const char *popupItem; // nullptr: not in the pop-up menu
        QIcon drawn;
    };
    const Command commands[] = {
        {"ViewCamlet", "ViewCamlet1", ProgramIcons::viewCamlet()},
        {"SearchCamlet", "SearchCamlet1", ProgramIcons::searchCamlet()},
        {"AddCamlet", "AddCamlet1", ProgramIcons::addCamlet()},
        {"EditCamlet", "EditCamlet1", ProgramIcons::editCamlet()},
        {"DeleteCamlet", "DeleteCamlet1", ProgramIcons::deleteCamlet()},
        {"MoveCamlet", "Moveto1", ProgramIcons::moveCamlet()},
        {"Preferences", nullptr, ProgramIcons::preferences()},
        {"HelpTopics", nullptr, ProgramIcons::helpTopics()},
        {"About", nullptr, ProgramIcons::about()},
    };
    auto *toolBar = window->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    ASSERT_NE(toolBar, nullptr);
    for (const Command &c : commands) {
        QAction *item = action(c.menuItem);
        ASSERT_NE(item, nullptr) << c.menuItem;
        EXPECT_EQ(picture(item->icon()), picture(c.drawn)) << c.menuItem;
        auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(item));
        ASSERT_NE(button, nullptr) << c.menuItem << " is on the tool bar";
        EXPECT_EQ(picture(button->icon()), picture(c.drawn)) << c.menuItem;
        // A screen reader says the button's hint, as the tool tip shows it.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), item->toolTip())
            << c.menuItem;
        if (c.popupItem) {
            EXPECT_EQ(picture(action(c.popupItem)->icon()), picture(c.drawn)) << c.popupItem;
        }
    }
    EXPECT_EQ(picture(action("AddtoFavourites1")->icon()), picture(ProgramIcons::addToFavorites()));
    for (const char *bare : {"RemovefromFavorites", "Exit1", "CheckNewVersion"})
        EXPECT_TRUE(action(bare)->icon().isNull()) << bare;
}

} // namespace
