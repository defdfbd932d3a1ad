#include "HelpSystem.h"

#include "DesktopLinks.h"

#include <QUrl>
#include <utility>

namespace {

QString &currentHelpFile()
{
    static QString file;
    return file;
}

HelpSystem::Handler &currentHandler()
{
    static HelpSystem::Handler handler;
    return handler;
}

// Without a help window of the program's own, the desktop shows the file.
void openWithDesktop(const QString &helpFile, int context)
{
    QUrl url = QUrl::fromLocalFile(helpFile);
    if (context != HelpSystem::Contents)
        url.setFragment(QStringLiteral("context-%1").arg(context));
    DesktopLinks::open(url.toString());
}

} // namespace

void HelpSystem::setHelpFile(const QString &path)
{
    currentHelpFile() = path;
}

QString HelpSystem::helpFile()
{
    return currentHelpFile();
}

void HelpSystem::showContents()
{
    showContext(Contents);
}

void HelpSystem::showContext(int context)
{
    if (currentHandler())
        currentHandler()(currentHelpFile(), context);
    else
        openWithDesktop(currentHelpFile(), context);
}

HelpSystem::Handler HelpSystem::setHandler(Handler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}
