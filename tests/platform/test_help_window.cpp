/*
 * Tests the help system end to end: first HelpMap parsing of index lines, then HelpSystem opening
 * topics in the one HelpWindow installed on a test-owned QObject. The fixture replaces the desktop
 * opener with a recorder, so web and mail links are captured instead of launched. Tests drive the
 * window through HelpSystem calls, emitted anchorClicked signals and the actions named Back,
 * Forward and Contents. They check the shown page, the text and the window state. Later cases
 * cover complaints for missing files and topics, refused links out of the folder, modal dialogs
 * and the window's lifetime.
 */
#include "DesktopLinks.h"
#include "HelpMap.h"
#include "HelpSystem.h"
#include "HelpWindow.h"
#include "ScopedSeam.h"
#include "TestApplication.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Taken from the build's GLIM_HELP_DIR macro, so these tests read the shipped help pages and
// index.
const QString HelpFolder = QStringLiteral(GLIM_HELP_DIR);
const QString ProgramHelpFile = HelpFolder + QStringLiteral("/Glimmerscope.hlp");

// --- the help file's index -------------------------------------------------

struct IndexCase
{
    const char *text;
    int context;
    const char *page; // empty: no page
};

class HelpIndexLines : public testing::TestWithParam<IndexCase>
{
};

// Each text is parsed alone and the page is looked up by context; an empty expected page means the
// line was rejected or the context is absent.
TEST_P(HelpIndexLines, nameOnlyPagesOfTheHelpFolder)
{
    const IndexCase c = GetParam();
    const HelpMap map = HelpMap::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(map.page(c.context), QString::fromUtf8(c.page)) << c.text;
}

// contents in any case is context 0, and spaces around key and page are dropped. Comments, a
// missing =, parent or absolute paths, URLs, backslashes, negative or non-numeric keys and empty
// pages all give nothing. A repeated key keeps the last page, so 8 gives second.html, and the
// absent key 7 gives nothing.
INSTANTIATE_TEST_SUITE_P(Lines, HelpIndexLines,
                         testing::Values(IndexCase{"contents = index.html", 0, "index.html"},
                                         IndexCase{"Contents=index.html", 0, "index.html"},
                                         IndexCase{"6 = add-camlet.html\n", 6, "add-camlet.html"},
                                         IndexCase{"  23 =  pages/edit.html  ", 23, "pages/edit.html"},
                                         IndexCase{"# 6 = commented.html", 6, ""},
                                         IndexCase{"6 add-camlet.html", 6, ""}, IndexCase{"6 = ../outside.html", 6, ""},
                                         IndexCase{"6 = /etc/passwd", 6, ""},
                                         IndexCase{"6 = http://example.invalid/x.html", 6, ""},
                                         IndexCase{"6 = a\\b.html", 6, ""}, IndexCase{"-6 = minus.html", -6, ""},
                                         IndexCase{"six = word.html", 6, ""}, IndexCase{"6 =", 6, ""},
                                         IndexCase{"8 = first.html\n8 = second.html", 8, "second.html"},
                                         IndexCase{"6 = add.html\n9 = move.html", 7, ""}));

TEST(HelpIndex, aMissingFileIsNoIndex)
{
    QTemporaryDir dir;
    // load yields no value at all, not an empty index, both for a missing file and for an empty
    // path.
    EXPECT_FALSE(HelpMap::load(dir.filePath(QStringLiteral("Glimmerscope.hlp"))).has_value());
    EXPECT_FALSE(HelpMap::load(QString()).has_value());
}

// --- the help window ---------------------------------------------------------

class HelpWindowTest : public testing::Test
{
protected:
    // Each test installs on its own owner and points at the shipped index, so no window or history
    // carries over from an earlier test.
    void SetUp() override
    {
        ensureTestApplication();
        owner = std::make_unique<QObject>();
        HelpWindow::install(owner.get());
        HelpSystem::setHelpFile(ProgramHelpFile);
    }
    void TearDown() override
    {
        owner.reset(); // takes the window and the handler with it
    }

    // The topic view and the actions are found by object name, so renaming Topic, Back, Forward or
    // Contents in the window breaks these helpers.
    static QTextBrowser *topic() { return HelpWindow::current()->findChild<QTextBrowser *>(QStringLiteral("Topic")); }
    // Only the file name of the shown page is compared; an empty shownPage gives an empty name.
    static QString shownFile() { return QFileInfo(HelpWindow::current()->shownPage().toLocalFile()).fileName(); }
    static QAction *action(const char *name)
    {
        return HelpWindow::current()->findChild<QAction *>(QString::fromLatin1(name));
    }

    std::unique_ptr<QObject> owner;
    QStringList opened;
    // Every address handed to the desktop lands in opened, so tests can see what would have left
    // the help window.
    ScopedSeam<DesktopLinks::Opener> opener{&DesktopLinks::setOpener,
                                            [this](const QString &address) { opened << address; }};
};

struct Topic
{
    int context;
    const char *page;
    const char *title;
};

class HelpContexts : public HelpWindowTest, public testing::WithParamInterface<Topic>
{
};

TEST_P(HelpContexts, eachContextOfTheProgramOpensItsTopic)
{
    const Topic t = GetParam();
    // Checking the file first separates a missing page from a window that fails to show it.
    ASSERT_TRUE(QFileInfo(HelpFolder + u'/' + QString::fromLatin1(t.page)).isFile()) << t.page;

    HelpSystem::showContext(t.context);

    ASSERT_NE(HelpWindow::current(), nullptr);
    EXPECT_TRUE(HelpWindow::current()->isVisible());
    EXPECT_EQ(shownFile(), QString::fromLatin1(t.page));
    EXPECT_EQ(topic()->documentTitle(), QString::fromLatin1(t.title));
    EXPECT_TRUE(HelpWindow::current()->windowTitle().endsWith(QString::fromLatin1(t.title)));
    EXPECT_GT(topic()->toPlainText().size(), 400) << "a topic, not a stub";
}

INSTANTIATE_TEST_SUITE_P(
    Program, HelpContexts,
    testing::Values(Topic{HelpSystem::Contents, "index.html", "Contents"}, Topic{6, "add-camlet.html", "Add Camlet"},
                    Topic{23, "edit-camlet.html", "Edit Camlet"}, Topic{8, "search.html", "Search"},
                    Topic{9, "move.html", "Move Camlet"}, Topic{10, "viewer.html", "Watching a Camlet"},
                    Topic{11, "preferences.html", "Preferences"}, Topic{30, "camera-wall.html", "The camera wall"}));

TEST_F(HelpWindowTest, helpTopicsOpensTheContentsWhollyOnTheScreen)
{
    HelpSystem::showContents();
    EXPECT_EQ(shownFile(), QStringLiteral("index.html"));
    EXPECT_EQ(HelpWindow::current()->windowTitle(), QStringLiteral("Glimmerscope Help - Contents"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The whole window must lie within the primary screen's available area; on failure the message
    // prints its top and height.
    EXPECT_TRUE(screen.contains(HelpWindow::current()->geometry()))
        << HelpWindow::current()->geometry().y() << "+" << HelpWindow::current()->height();
}

TEST_F(HelpWindowTest, everyLinkOfEveryPageReachesAPageOfTheHelp)
{
    const QStringList pages = QDir(HelpFolder).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_GE(pages.size(), 8);
    // Captures each double-quoted href value. section keeps what comes before any #, e.g.
    // move.html#keys checks move.html. Any href that is not a file in the folder fails, web
    // addresses included.
    const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    int links = 0;
    for (const QString &page : pages) {
        QFile file(HelpFolder + u'/' + page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (auto m = href.globalMatch(html); m.hasNext();) {
            const QString target = m.next().captured(1);
            ++links;
            EXPECT_TRUE(QFileInfo(HelpFolder + u'/' + target.section(u'#', 0, 0)).isFile())
                << page.toStdString() << " links to " << target.toStdString();
        }
    }
    // Requiring at least 8 pages and more than 30 links keeps a pattern that matches nothing from
    // passing.
    EXPECT_GT(links, 30);
}

TEST_F(HelpWindowTest, linksLeadBetweenPagesAndBackAndForwardReturn)
{
    HelpSystem::showContents();
    // Back starts disabled because the first page has no history behind it.
    EXPECT_FALSE(action("Back")->isEnabled());

    // Emitting the signal directly follows the same path as a click, without a mouse.
    Q_EMIT topic()->anchorClicked(QUrl(QStringLiteral("preferences.html")));
    EXPECT_EQ(shownFile(), QStringLiteral("preferences.html"));
    EXPECT_TRUE(topic()->toPlainText().contains(QStringLiteral("Use Proxy Server")));
    ASSERT_TRUE(action("Back")->isEnabled());

    action("Back")->trigger();
    EXPECT_EQ(shownFile(), QStringLiteral("index.html"));
    ASSERT_TRUE(action("Forward")->isEnabled());
    action("Forward")->trigger();
    EXPECT_EQ(shownFile(), QStringLiteral("preferences.html"));

    action("Contents")->trigger();
    EXPECT_EQ(shownFile(), QStringLiteral("index.html"));
    // Links between pages never reach the desktop opener.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(HelpWindowTest, webAndMailLinksGoToTheDesktop)
{
    HelpSystem::showContents();
    Q_EMIT topic()->anchorClicked(QUrl(QStringLiteral("http://quillfen.example/")));
    Q_EMIT topic()->anchorClicked(QUrl(QStringLiteral("mailto:someone@example.invalid")));
    EXPECT_EQ(opened, QStringList({QStringLiteral("http://quillfen.example/"),
                                   QStringLiteral("mailto:someone@example.invalid")}));
    // Both outside links leave the contents on screen.
    EXPECT_EQ(shownFile(), QStringLiteral("index.html"));
}

TEST_F(HelpWindowTest, aMissingHelpFileShowsTheWindowsOwnComplaint)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("Help/Glimmerscope.hlp"));
    // The missing file lies in a folder that does not exist either.
    HelpSystem::setHelpFile(missing);

    HelpSystem::showContents();

    ASSERT_NE(HelpWindow::current(), nullptr);
    EXPECT_TRUE(HelpWindow::current()->isVisible());
    // No page is shown, yet the window opens and its complaint names the missing file.
    EXPECT_TRUE(HelpWindow::current()->shownPage().isEmpty());
    EXPECT_TRUE(topic()->toPlainText().contains(missing)) << topic()->toPlainText().toStdString();
    EXPECT_TRUE(opened.isEmpty());

    // The window recovers once the file is there.
    HelpSystem::setHelpFile(ProgramHelpFile);
    // Pointing back at the shipped index must clear the complaint and show the topic.
    HelpSystem::showContext(9);
    EXPECT_EQ(shownFile(), QStringLiteral("move.html"));
    EXPECT_FALSE(topic()->toPlainText().contains(missing));
}

TEST_F(HelpWindowTest, aTopicTheIndexLacksOrAMissingPageIsNamedInTheComplaint)
{
    QTemporaryDir dir;
    QFile index(dir.filePath(QStringLiteral("Glimmerscope.hlp")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The index knows only contents and 9, and 9 names a page that is never written, so 8 tests an
    // unknown number and 9 tests a missing page.
    index.write("contents = index.html\n9 = gone.html\n");
    index.close();
    QFile page(dir.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Home</title></head><body>Home page</body></html>");
    page.close();
    HelpSystem::setHelpFile(index.fileName());

    HelpSystem::showContext(8);
    EXPECT_TRUE(topic()->toPlainText().contains(QStringLiteral("no topic number 8")));
    HelpSystem::showContext(9);
    EXPECT_TRUE(topic()->toPlainText().contains(QStringLiteral("gone.html")));
    // A complaint leaves no page shown.
    EXPECT_TRUE(HelpWindow::current()->shownPage().isEmpty());

    HelpSystem::showContents();
    EXPECT_EQ(topic()->toPlainText().trimmed(), QStringLiteral("Home page"));
    // The same page again after a complaint comes back too.
    HelpSystem::showContext(9);
    // Contents was the page on screen before the complaint, so the window must load it again
    // instead of treating it as already shown.
    HelpSystem::showContents();
    EXPECT_EQ(topic()->toPlainText().trimmed(), QStringLiteral("Home page"));
}

TEST_F(HelpWindowTest, linksOutOfTheHelpFolderAreRefusedWithTheWindowsComplaint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Help")));
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("Help/Glimmerscope.hlp"), "contents = index.html\n");
    write(QStringLiteral("Help/index.html"), "<html><head><title>Home</title></head><body>Home page</body></html>");
    write(QStringLiteral("secret.html"), "<html><body>outside secret</body></html>");
    // out.html sits inside Help but leads to the secret beside it, so containment must follow the
    // link.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("secret.html")), dir.filePath(QStringLiteral("Help/out.html"))));
    HelpSystem::setHelpFile(dir.filePath(QStringLiteral("Help/Glimmerscope.hlp")));
    HelpSystem::showContents();
    ASSERT_EQ(shownFile(), QStringLiteral("index.html"));

    // A parent path, a deep parent path, the link, an absolute file URL and a device must each be
    // refused with the complaint, and none may show the secret. Contents returns to the home page
    // before the next case.
    for (const char *link :
         {"../secret.html", "../../../../../../etc/hostname", "out.html", "file:///etc/hostname", "file:///dev/zero"}) {
        SCOPED_TRACE(link);
        Q_EMIT topic()->anchorClicked(QUrl(QString::fromLatin1(link)));
        EXPECT_TRUE(HelpWindow::current()->shownPage().isEmpty());
        EXPECT_TRUE(topic()->toPlainText().contains(QStringLiteral("outside the help folder")))
            << topic()->toPlainText().toStdString();
        EXPECT_FALSE(topic()->toPlainText().contains(QStringLiteral("outside secret")));
        action("Contents")->trigger();
        EXPECT_EQ(shownFile(), QStringLiteral("index.html"));
    }
    EXPECT_TRUE(opened.isEmpty());
}

// Notes whether Qt holds a window's input back for a modal window.
class BlockWatch final : public QObject
{
public:
    explicit BlockWatch(QWidget *window) { window->installEventFilter(this); }
    bool blocked = false;

protected:
    // Watches the window's events, tracking WindowBlocked and WindowUnblocked; returning false
    // lets every event still reach the window.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            blocked = true;
        else if (event->type() == QEvent::WindowUnblocked)
            blocked = false;
        return false;
    }
};

TEST_F(HelpWindowTest, helpAskedForInAModalDialogTakesInputWhileTheDialogStaysOpen)
{
    HelpSystem::showContents(); // open before the dialog, as from the main window
    QPointer<HelpWindow> help = HelpWindow::current();
    BlockWatch watch(help);
    auto dialog = std::make_unique<QDialog>();
    dialog->resize(300, 200);
    // blockedAfter starts true so that a timer that never fires fails the check.
    bool blockedBefore = false, blockedAfter = true, dialogStillOpen = false;
    // The zero-delay timer runs inside the dialog's exec loop, while the modal dialog is blocking
    // the help window.
    QTimer::singleShot(0, dialog.get(), [&] {
        blockedBefore = watch.blocked;
        // Asking for help from within the modal dialog must unblock the help window without
        // closing the dialog.
        HelpSystem::showContext(8);
        blockedAfter = watch.blocked;
        EXPECT_TRUE(help->isVisible());
        dialogStillOpen = dialog->isVisible();
        // Accepting ends exec so the test can go on.
        dialog->accept();
    });
    dialog->exec();
    EXPECT_TRUE(blockedBefore) << "the dialog did not hold the help back: the test shows nothing";
    EXPECT_FALSE(blockedAfter);
    EXPECT_TRUE(dialogStillOpen);
    // The help stays open after the dialog has gone, in its place, with its history.
    ASSERT_FALSE(help.isNull());
    const QPoint at = help->pos();
    // Destroying the dialog must not take the help window with it, move it or block it again.
    dialog.reset();
    ASSERT_FALSE(help.isNull());
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->pos(), at);
    EXPECT_FALSE(watch.blocked);
    // Context 8 was shown last and Back reaches the contents, so the history survived the dialog.
    EXPECT_EQ(shownFile(), QStringLiteral("search.html"));
    action("Back")->trigger();
    EXPECT_EQ(shownFile(), QStringLiteral("index.html"));
}

TEST_F(HelpWindowTest, oneWindowServesTheRunAndClosingOnlyHidesIt)
{
    // Context 6 and then a link build a two-page history before the window is closed.
    HelpSystem::showContext(6);
    QPointer<HelpWindow> first = HelpWindow::current();
    Q_EMIT topic()->anchorClicked(QUrl(QStringLiteral("main-window.html")));
    first->close();
    EXPECT_FALSE(first->isVisible());

    HelpSystem::showContext(8);
    // The same object comes back and is shown again with its history: Back from search.html
    // returns to main-window.html.
    EXPECT_EQ(HelpWindow::current(), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(shownFile(), QStringLiteral("search.html"));
    action("Back")->trigger();
    EXPECT_EQ(shownFile(), QStringLiteral("main-window.html"));

    // Destroying the owner destroys the window, which the QPointer then reports as null.
    owner.reset();
    EXPECT_TRUE(first.isNull());
}

} // namespace
