#include "InstanceChannel.h"
#include "TfrMain.h"
#include "WindowFinder.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

int main(int argc, char *argv[])
{
    // One running copy per desktop, recognised by its main window's caption.
    // Checked before anything else, so a second copy creates no window and
    // touches neither settings nor catalogue.
    const QString caption = QStringLiteral("Glimmerscope");
    InstanceChannel channel(InstanceChannel::defaultName());
    bool windowsSearchable = false;
    if (auto finder = WindowFinder::forDesktop()) {
        windowsSearchable = true;
        if (const auto running = finder->findWindow(caption)) {
            finder->restoreAndActivate(*running);
            return 0;
        }
    } else if (channel.askRunningCopyToRaise()) {
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(caption);
    QApplication::setApplicationVersion(QStringLiteral(GLIM_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Quillfen"));
    QApplication::setQuitOnLastWindowClosed(false);

    auto frMain = std::make_unique<TfrMain>(QDir(QApplication::applicationDirPath()).absolutePath() + u'/');
    // exit(), not quit(): quit() first asks every window to close, and a viewer
    // in the middle of a download refuses until its download has been aborted.
    QObject::connect(frMain.get(), &TfrMain::closed, &app, [] { QCoreApplication::exit(0); });
    if (!windowsSearchable) {
        channel.listen();
        QObject::connect(&channel, &InstanceChannel::raiseRequested, frMain.get(), [&frMain] {
            frMain->setWindowState(frMain->windowState() & ~Qt::WindowMinimized);
            frMain->show();
            frMain->raise();
            frMain->activateWindow();
        });
    }
    // Centred on the screen once the window system knows the frame.
    frMain->show();
    const QRect screen = frMain->screen()->availableGeometry();
    frMain->move(screen.center() - QPoint(frMain->frameGeometry().width() / 2, frMain->frameGeometry().height() / 2));
    const int result = app.exec();
    frMain.reset(); // saves the category and closes the catalogue before the viewers go
    return result;
}
