#pragma once

#include <QMainWindow>
#include <QUrl>

class HelpPageBrowser;
class QAction;
class QToolBar;

struct HelpUi
{
    QToolBar *Navigation;
    QAction *Contents;
    QAction *Back;
    QAction *Forward;
    HelpPageBrowser *Topic;

    void setupUi(QMainWindow *window);
};

// The program's help window: shows the pages of the help file with a
// contents button, back and forward, and follows the links between pages;
// web and mail links go to the desktop. One window serves the whole run: it
// is made at the first request, hidden (not destroyed) when closed so its
// history stays, and destroyed with its owner. When the help file or a page
// is missing it says so in its own page area.
class HelpWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpWindow)

public:
    // Makes the help system show its requests in the help window, for as long
    // as owner lives.
    static void install(QObject *owner);
    // The window, once a request has made it; nullptr before.
    static HelpWindow *current();

    // What the window shows: the page, or the complaint when it has none.
    QUrl shownPage() const;

private:
    explicit HelpWindow(QWidget *parent = nullptr);

    void showTopic(const QString &helpFile, int context);
    void showPage(const QUrl &page);
    void complain(const QString &text);

private Q_SLOTS:
    void ContentsClick();
    void TopicAnchorClicked(const QUrl &link);
    void TopicSourceChanged(const QUrl &source);

private:
    HelpUi m_ui{};
    QString m_helpFile;
    bool m_complaining = false;
};
