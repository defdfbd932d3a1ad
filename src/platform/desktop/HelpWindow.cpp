#include "HelpWindow.h"

#include "DesktopLinks.h"
#include "HelpMap.h"
#include "HelpPageBrowser.h"
#include "HelpSystem.h"
#include "ModalFollower.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include <utility>

namespace {

QPointer<HelpWindow> &theWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}

const QString Caption = QStringLiteral("Glimmerscope Help");

} // namespace

void HelpWindow::install(QObject *owner)
{
    HelpSystem::setHandler([](const QString &helpFile, int context) {
        if (!theWindow()) {
            theWindow() = new HelpWindow;
            // First shown in the middle of the screen, wholly on it; later
            // where the user left it.
            if (const QScreen *screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                theWindow()->resize(theWindow()->size().boundedTo(area.size() - QSize(40, 60)));
                theWindow()->move(area.center() - theWindow()->rect().center());
            }
        }
        HelpWindow *window = theWindow();
        // Asked for from a modal dialog, it must come up in front of the
        // dialog and be usable while the dialog stays open.
        ModalFollower::lendToActiveModal(window);
        window->showTopic(helpFile, context);
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    });
    // A window without a parent is not destroyed by anyone else; it goes with
    // its owner, before the application object does.
    connect(owner, &QObject::destroyed, owner, [] {
        HelpSystem::setHandler(nullptr);
        delete theWindow().data();
    });
}

HelpWindow *HelpWindow::current()
{
    return theWindow();
}

HelpWindow::HelpWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(Caption);
    // Closing only hides the window: the next request finds its history.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    m_ui.setupUi(this);
    connect(m_ui.Contents, &QAction::triggered, this, &HelpWindow::ContentsClick);
    connect(m_ui.Back, &QAction::triggered, m_ui.Topic, &QTextBrowser::backward);
    connect(m_ui.Forward, &QAction::triggered, m_ui.Topic, &QTextBrowser::forward);
    connect(m_ui.Topic, &QTextBrowser::backwardAvailable, m_ui.Back, &QAction::setEnabled);
    connect(m_ui.Topic, &QTextBrowser::forwardAvailable, m_ui.Forward, &QAction::setEnabled);
    connect(m_ui.Topic, &QTextBrowser::anchorClicked, this, &HelpWindow::TopicAnchorClicked);
    connect(m_ui.Topic, &QTextBrowser::sourceChanged, this, &HelpWindow::TopicSourceChanged);
    resize(640, 540);
}

void HelpUi::setupUi(QMainWindow *window)
{
    Navigation = window->addToolBar(QStringLiteral("Navigation"));
    Navigation->setObjectName(QStringLiteral("Navigation"));
    Navigation->setMovable(false);
    Navigation->setFloatable(false);
    Navigation->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    Contents =
        Navigation->addAction(window->style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("&Contents"));
    Contents->setObjectName(QStringLiteral("Contents"));
    Back = Navigation->addAction(window->style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("&Back"));
    Back->setObjectName(QStringLiteral("Back"));
    Back->setShortcut(QKeySequence::Back);
    Back->setEnabled(false);
    Forward = Navigation->addAction(window->style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("&Forward"));
    Forward->setObjectName(QStringLiteral("Forward"));
    Forward->setShortcut(QKeySequence::Forward);
    Forward->setEnabled(false);

    Topic = new HelpPageBrowser(window);
    Topic->setObjectName(QStringLiteral("Topic"));
    // Links are followed here, so that only pages of the help folder are
    // loaded and everything else goes to the desktop's own programs.
    Topic->setOpenLinks(false);
    Topic->setOpenExternalLinks(false);
    window->setCentralWidget(Topic);
}

QUrl HelpWindow::shownPage() const
{
    return m_complaining ? QUrl() : m_ui.Topic->source();
}

void HelpWindow::showTopic(const QString &helpFile, int context)
{
    m_helpFile = helpFile;
    m_ui.Topic->setFolder(QFileInfo(helpFile).absolutePath());
    const std::optional<HelpMap> map = HelpMap::load(helpFile);
    if (!map) {
        complain(QStringLiteral("Cannot open the help file \"%1\".").arg(helpFile));
        return;
    }
    const QString page = map->page(context);
    if (page.isEmpty()) {
        complain(context == HelpSystem::Contents
                     ? QStringLiteral("The help file \"%1\" has no contents page.").arg(helpFile)
                     : QStringLiteral("The help file \"%1\" has no topic number %2.").arg(helpFile).arg(context));
        return;
    }
    showPage(QUrl::fromLocalFile(QFileInfo(helpFile).absoluteDir().filePath(page)));
}

void HelpWindow::showPage(const QUrl &page)
{
    // Links may name any file; only pages of the help folder are shown.
    const Outcome<QString> file = m_ui.Topic->folder().locate(page);
    if (!file) {
        complain(file.error());
        return;
    }
    const bool wasComplaining = std::exchange(m_complaining, false);
    if (m_ui.Topic->source() == page) {
        if (wasComplaining)
            m_ui.Topic->reload(); // the complaint stands where the page was
    } else {
        m_ui.Topic->setSource(page);
    }
    TopicSourceChanged(m_ui.Topic->source());
}

void HelpWindow::complain(const QString &text)
{
    // Shown in place of a page but not added to the history; the text holds
    // paths, which are never read as markup.
    m_complaining = true;
    m_ui.Topic->setPlainText(text);
    setWindowTitle(Caption);
}

void HelpWindow::ContentsClick()
{
    showTopic(m_helpFile, HelpSystem::Contents);
}

void HelpWindow::TopicAnchorClicked(const QUrl &link)
{
    const QUrl target = m_ui.Topic->source().resolved(link);
    if (target.isLocalFile())
        showPage(target);
    else if (!link.scheme().isEmpty())
        DesktopLinks::open(link.toString());
}

void HelpWindow::TopicSourceChanged(const QUrl &source)
{
    const QString title = m_ui.Topic->documentTitle();
    m_complaining = false;
    setWindowTitle(source.isEmpty() || title.isEmpty() ? Caption : Caption + QStringLiteral(" - ") + title);
}
