#include "CamletFileCommand.h"
#include "CheckCommand.h"
#include "CommandLine.h"
#include "HelpWindow.h"
#include "InstanceChannel.h"
#include "PrivateTempFolder.h"
#include "ProgramIcons.h"
#include "ProgramSetup.h"
#include "TerminationSignals.h"
#include "TfrICQ.h"
#include "TfrMain.h"
#include "WindowFinder.h"
#include "WindowPlacement.h"
#include "X11WindowFinder.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

// Whether Qt will find a display to open windows on. A platform chosen
// through QT_QPA_PLATFORM (offscreen, wayland ...) is taken as given; X11 is
// asked, since Qt would abort the program when it cannot connect.
bool displayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    if (platform.isEmpty() && !qgetenv("WAYLAND_DISPLAY").isEmpty())
        return true;
    return X11WindowFinder::connect() != nullptr;
}

// Where this program's catalogue, help and autosave folder are: the window
// and the commands without one use the same.
ProgramPlaces thisProgramsPlaces()
{
    return ProgramPlaces::from(ProgramSetup::factsFor(QDir(QCoreApplication::applicationDirPath()).absolutePath()));
}

// Answers the command line that needs no window; nullopt for a start.
std::optional<int> runCommandLine(int argc, char *argv[])
{
    // The arguments as Qt decodes them; this application ends before the
    // window's one begins.
    QCoreApplication app(argc, argv);
    const CommandLine line(QCoreApplication::arguments());
    switch (line.action()) {
    case CommandLine::Action::ShowHelp:
    case CommandLine::Action::ShowVersion:
        std::fputs(line.text().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fputs(line.text().toLocal8Bit().constData(), stderr);
        return CommandLine::UsageError;
    case CommandLine::Action::Export:
    case CommandLine::Action::Import: {
        // The same catalogue the window would open; no window, no settings.
        const ProgramPlaces places = thisProgramsPlaces();
        QTextStream out(stdout);
        QTextStream err(stderr);
        return line.action() == CommandLine::Action::Export
                   ? CamletFileCommand::exportCamlets(places, line.file(), line.category(), out, err,
                                                      line.withPasswords())
                   : CamletFileCommand::importCamlets(places, line.file(), out, err);
    }
    case CommandLine::Action::Check: {
        // The single-instance rule is for windows: a check runs beside an
        // open main window, on the same catalogue.
        const ProgramPlaces places = thisProgramsPlaces();
        if (const auto provided = ProgramSetup::provideCatalog(places); !provided) {
            std::fprintf(stderr, "glimmerscope: %s\n", provided.error().toLocal8Bit().constData());
            return CheckCommand::CatalogFailed;
        }
        CamletChecker::Options options;
        options.perHost = line.perHost();
        options.parallel = line.parallel();
        QTextStream out(stdout);
        QTextStream err(stderr);
        return CheckCommand::run(places.catalogFolder, line.checkCategory(), options, out, err);
    }
    case CommandLine::Action::Start:
        break;
    }
    if (!displayAvailable()) {
        std::fputs("glimmerscope: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set, "
                   "or the X server does not answer); see glimmerscope --help\n",
                   stderr);
        return CommandLine::UsageError;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const auto ended = runCommandLine(argc, argv))
        return *ended;

    // One running copy per desktop, recognised by its main window's caption.
    // Checked before anything else, so a second copy creates no window and
    // touches neither settings nor catalogue.
    const QString caption = QStringLiteral("Glimmerscope");
    if (auto finder = WindowFinder::forDesktop()) {
        if (const auto running = finder->findWindow(caption)) {
            finder->restoreAndActivate(*running);
            return 0;
        }
    }
    // A copy that is still starting (its splash up, no main window yet) holds
    // the claim already: it comes forward once it has a window.
    InstanceChannel channel(InstanceChannel::defaultName());
    if (!channel.claim()) {
        channel.askRunningCopyToRaise(5000);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(caption);
    QApplication::setApplicationVersion(QStringLiteral(GLIM_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Quillfen"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window carries the program's icon; the desktop entry of the same
    // name ties the running program to its menu entry.
    QApplication::setWindowIcon(ProgramIcons::application());
    QGuiApplication::setDesktopFileName(QStringLiteral(GLIM_DESKTOP_ID));

    // A logout, kill or Ctrl+C ends the run as closing the main window does
    // (the category is saved, the temporary folder removed). Before the main
    // window exists (splash, an error box at start) the waiting loops are
    // left and the run ends before its event loop begins.
    QPointer<TfrMain> shown;
    bool endRequested = false;
    TerminationSignals termination([&shown, &endRequested](int) {
        endRequested = true;
        if (!shown || !shown->close())
            QCoreApplication::exit(0);
    });
    // Runs that were killed could not remove their temporary folders; this
    // run makes its own now, so it can be told apart from theirs.
    PrivateTempFolder::removeAbandoned(QDir::tempPath());
    PrivateTempFolder::path();

    channel.listen();
    QObject::connect(&channel, &InstanceChannel::raiseRequested, &app, [&shown] {
        if (!shown)
            return; // still starting: the main window comes up in front anyway
        shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
        shown->show();
        shown->raise();
        shown->activateWindow();
        // A window manager may turn a program's own request to come forward
        // into a mere hint (focus stealing prevention, judged on the time of
        // the last event the program saw). This request answers the user's
        // second start, so it is made as a task bar makes it.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            if (auto finder = WindowFinder::forDesktop())
                finder->restoreAndActivate(WindowFinder::WindowId(shown->winId()));
        }
    });

    // A program folder with a writable catalogue keeps everything beside the
    // executable; an installed program keeps the user's files in their home.
    const ProgramPlaces places = thisProgramsPlaces();
    auto frMain = std::make_unique<TfrMain>(places);
    shown = frMain.get();
    // The send-ICQ dialog lives for the whole run, so the subject and text of
    // a message stay for the next; as the main window's child it is centred
    // on it and goes with it.
    frMain->setIcqDialog(new TfrICQ(frMain.get()));
    // exit(), not quit(): quit() first asks every window to close, and a viewer
    // in the middle of a download refuses until its download has been aborted.
    QObject::connect(frMain.get(), &TfrMain::closed, &app, [] { QCoreApplication::exit(0); });
    // Help requests open the program's help window, which goes with the main window.
    HelpWindow::install(frMain.get());
    // Centred on the screen with its frame, and wholly on it.
    WindowPlacement::showCentredOnScreen(frMain.get());
    if (endRequested)
        frMain->close();
    const int result = endRequested ? 0 : app.exec();
    frMain.reset(); // saves the category and closes the catalogue before the viewers go
    return result;
}
