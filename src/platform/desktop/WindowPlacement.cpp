#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint WindowPlacement::centredFramePosition(QSize frame, const QRect &anchor, const QRect &available)
{
    QPoint topLeft = anchor.center() - QPoint(frame.width() / 2, frame.height() / 2);
    // Right and bottom first, so that a frame wider or higher than the area
    // ends with its top-left corner on it.
    topLeft.setX(std::min(topLeft.x(), available.x() + available.width() - frame.width()));
    topLeft.setY(std::min(topLeft.y(), available.y() + available.height() - frame.height()));
    topLeft.setX(std::max(topLeft.x(), available.x()));
    topLeft.setY(std::max(topLeft.y(), available.y()));
    return topLeft;
}

QMargins WindowPlacement::frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    // While the window manager builds the frame, Qt may report the frame's
    // first, provisional geometry (a 1 × 1 window at 0,0): a frame that does
    // not enclose the window is not yet the frame.
    if (frame == client || !frame.contains(client))
        return {};
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void WindowPlacement::showCentredOnScreen(QWidget *window, int waitMs)
{
    window->show();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QElapsedTimer waited;
        waited.start();
        while (frameMargins(window).isNull() && waited.elapsed() < waitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins margins = frameMargins(window);
    const QSize framed = window->size().grownBy(margins);
    window->move(centredFramePosition(framed, available, available));
}

void WindowPlacement::centreOn(QWidget *window, const QWidget *anchor)
{
    QMargins margins = frameMargins(window);
    if (margins.isNull())
        margins = frameMargins(anchor);
    const QSize framed = window->size().grownBy(margins);
    const QScreen *screen = anchor->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(anchor->frameGeometry());
    // move() places the frame's corner: the window manager puts the frame
    // there when it maps the window.
    window->move(centredFramePosition(framed, anchor->frameGeometry(), available));
}
