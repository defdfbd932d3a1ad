#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where windows first appear: centred with their window-manager frames, on
// the screen or on another window, and wholly inside the screen's free area
// wherever they fit in it.
class WindowPlacement final
{
public:
    // The top-left corner for a frame of this size centred on the anchor,
    // moved inside the available area; a frame larger than the area keeps
    // its top-left corner (title bar and menus) on it.
    static QPoint centredFramePosition(QSize frame, const QRect &anchor, const QRect &available);

    // Shows a top-level window and centres it on its screen with its frame.
    // The window manager builds the frame a moment after the window is
    // mapped; until the frame encloses the window its size says nothing, so
    // that is waited for, at most waitMs (without a window manager there is
    // never a frame).
    static void showCentredOnScreen(QWidget *window, int waitMs = 500);

    // Places a window that is about to be shown so that its frame is centred
    // on the anchor's frame. Its own frame is not there before it is shown:
    // one like the anchor's is assumed, unless it has been shown before.
    static void centreOn(QWidget *window, const QWidget *anchor);

    // The frame's margins when the window manager has framed the window:
    // a frame that encloses the window, otherwise none.
    static QMargins frameMargins(const QWidget *window);
};
