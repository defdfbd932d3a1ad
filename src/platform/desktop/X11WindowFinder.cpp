#include "X11WindowFinder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::unique_ptr<X11WindowFinder> X11WindowFinder::connect()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    return std::unique_ptr<X11WindowFinder>(new X11WindowFinder(display));
}

X11WindowFinder::X11WindowFinder(Display *display) : m_display(display) {}

X11WindowFinder::~X11WindowFinder()
{
    XCloseDisplay(m_display);
}

unsigned long X11WindowFinder::atom(const char *name) const
{
    return XInternAtom(m_display, name, False);
}

std::vector<WindowFinder::WindowId> X11WindowFinder::topLevelWindows() const
{
    std::vector<WindowId> windows;
    const Window root = DefaultRootWindow(m_display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(m_display, root, atom("_NET_CLIENT_LIST"), 0, 1 << 20, False, XA_WINDOW, &type, &format,
                           &count, &remaining, &data) == Success &&
        type == XA_WINDOW && format == 32) {
        const auto *list = reinterpret_cast<const Window *>(data);
        windows.assign(list, list + count);
        XFree(data);
        return windows;
    }
    if (data)
        XFree(data);

    // No window manager: the top-level windows are the root's children.
    Window rootReturn = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree(m_display, root, &rootReturn, &parent, &children, &childCount)) {
        windows.assign(children, children + childCount);
        XFree(children);
    }
    return windows;
}

QString X11WindowFinder::caption(WindowId window) const
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    QString result;
    if (XGetWindowProperty(m_display, window, atom("_NET_WM_NAME"), 0, 4096, False, atom("UTF8_STRING"), &type, &format,
                           &count, &remaining, &data) == Success &&
        data && format == 8) {
        result = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
        return result;
    }
    if (data)
        XFree(data);
    char *name = nullptr;
    if (XFetchName(m_display, window, &name) && name) {
        result = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return result;
}

std::optional<WindowFinder::WindowId> X11WindowFinder::findWindow(const QString &caption)
{
    // A window that vanishes while we look must not end the program.
    auto previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    std::optional<WindowId> found;
    for (WindowId window : topLevelWindows()) {
        if (this->caption(window) == caption) {
            found = window;
            break;
        }
    }
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return found;
}

void X11WindowFinder::restoreAndActivate(WindowId window)
{
    auto previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const Window root = DefaultRootWindow(m_display);
    // Mapping an iconic window returns it to the normal state (ICCCM).
    XMapRaised(m_display, window);

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // request from a pager or task bar: always honoured
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(m_display, False);
    XSetErrorHandler(previous);
}
