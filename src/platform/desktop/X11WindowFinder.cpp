#include "X11WindowFinder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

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

namespace {

// Memory that Xlib hands out is given back with XFree, whatever path is taken.
struct XFreeDeleter
{
    void operator()(void *data) const
    {
        if (data)
            XFree(data);
    }
};
template <class T> using XOwned = std::unique_ptr<T, XFreeDeleter>;

// While it lives, X errors (a window that vanishes while we look at it) are
// ignored instead of ending the program; the previous handler comes back after
// every request has been answered.
class IgnoreXErrors final
{
public:
    explicit IgnoreXErrors(Display *display)
        : m_display(display), m_previous(XSetErrorHandler([](Display *, XErrorEvent *) { return 0; }))
    {
    }
    ~IgnoreXErrors()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    IgnoreXErrors(const IgnoreXErrors &) = delete;
    IgnoreXErrors &operator=(const IgnoreXErrors &) = delete;

private:
    Display *m_display;
    XErrorHandler m_previous;
};

// One property of a window as Xlib returns it, or nothing.
struct Property
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    XOwned<unsigned char> data;
};

Property readProperty(Display *display, Window window, Atom name, long length, Atom type)
{
    Property p;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, window, name, 0, length, False, type, &p.type, &p.format, &p.count,
                                          &remaining, &data);
    p.data.reset(data);
    if (status != Success)
        p.data.reset();
    return p;
}

} // namespace

unsigned long X11WindowFinder::atom(const char *name) const
{
    return XInternAtom(m_display, name, False);
}

std::vector<WindowFinder::WindowId> X11WindowFinder::topLevelWindows() const
{
    const Window root = DefaultRootWindow(m_display);
    const Property list = readProperty(m_display, root, atom("_NET_CLIENT_LIST"), 1 << 20, XA_WINDOW);
    if (list.data && list.type == XA_WINDOW && list.format == 32) {
        const auto *windows = reinterpret_cast<const Window *>(list.data.get());
        return {windows, windows + list.count};
    }

    // No window manager: the top-level windows are the root's children.
    Window rootReturn = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int childCount = 0;
    if (!XQueryTree(m_display, root, &rootReturn, &parent, &children, &childCount))
        return {};
    const XOwned<Window> owned(children);
    return {children, children + childCount};
}

QString X11WindowFinder::caption(WindowId window) const
{
    const Property name = readProperty(m_display, window, atom("_NET_WM_NAME"), 4096, atom("UTF8_STRING"));
    if (name.data && name.format == 8)
        return QString::fromUtf8(reinterpret_cast<const char *>(name.data.get()), int(name.count));
    char *legacy = nullptr;
    if (!XFetchName(m_display, window, &legacy) || !legacy)
        return {};
    const XOwned<char> owned(legacy);
    return QString::fromLocal8Bit(legacy);
}

std::optional<WindowFinder::WindowId> X11WindowFinder::findWindow(const QString &caption)
{
    const IgnoreXErrors ignore(m_display);
    for (WindowId window : topLevelWindows()) {
        if (this->caption(window) == caption)
            return window;
    }
    return std::nullopt;
}

void X11WindowFinder::restoreAndActivate(WindowId window)
{
    const IgnoreXErrors ignore(m_display);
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
}
