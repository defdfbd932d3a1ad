#include "DesktopLinks.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <utility>

namespace {
DesktopLinks::Opener &opener()
{
    static DesktopLinks::Opener o;
    return o;
}
} // namespace

void DesktopLinks::open(const QString &address)
{
    if (opener()) {
        opener()(address);
        return;
    }
    // The desktop's opener gets the address as one argument, exactly as the
    // program built it: no shell that could read it as commands, and no QUrl,
    // which would rewrite it (lower-cased host, "ftp://" after "http://"
    // taken as a host and a port, blanks encoded). The outcome is not checked:
    // the desktop reports its own problems.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty() && QProcess::startDetached(xdgOpen, {address}))
        return;
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

DesktopLinks::Opener DesktopLinks::setOpener(Opener o)
{
    return std::exchange(opener(), std::move(o));
}
