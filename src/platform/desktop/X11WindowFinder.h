#pragma once

#include "WindowFinder.h"

#include <vector>

struct _XDisplay;

// The window finder of an X11 desktop: searches the window manager's client
// list (or the root's children when no window manager runs) and activates a
// window the way a task bar does (EWMH _NET_ACTIVE_WINDOW).
class X11WindowFinder final : public WindowFinder
{
public:
    // nullptr when no X display can be opened.
    static std::unique_ptr<X11WindowFinder> connect();
    ~X11WindowFinder() override;

    std::optional<WindowId> findWindow(const QString &caption) override;
    void restoreAndActivate(WindowId window) override;

    // The caption of a window: _NET_WM_NAME, else WM_NAME.
    QString caption(WindowId window) const;
    // The desktop's top-level windows, as the window manager lists them.
    std::vector<WindowId> topLevelWindows() const;

private:
    explicit X11WindowFinder(_XDisplay *display);
    unsigned long atom(const char *name) const;

    _XDisplay *m_display;
};
