#include "DesktopLinks.h"

#include <QDesktopServices>
#include <QUrl>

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
    // The outcome is not checked: the desktop reports its own problems.
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void DesktopLinks::setOpener(Opener o)
{
    opener() = std::move(o);
}
