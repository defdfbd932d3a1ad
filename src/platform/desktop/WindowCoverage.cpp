#include "WindowCoverage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

WindowCoverage::WindowCoverage(QWidget *window) : QObject(window), m_window(window) {}

WindowCoverage::~WindowCoverage()
{
    if (m_watched != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void WindowCoverage::watch()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display || !m_window->testAttribute(Qt::WA_WState_Created))
        return;
    const auto window = static_cast<Window>(m_window->winId());
    if (window == m_watched)
        return;
    // Qt chose the window's other events: they stay, visibility changes join them.
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return;
    XSelectInput(display, window, attributes.your_event_mask | VisibilityChangeMask);
    XFlush(display);
    if (m_watched == 0)
        QCoreApplication::instance()->installNativeEventFilter(this);
    m_watched = window;
}

bool WindowCoverage::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto *visibility = reinterpret_cast<const xcb_visibility_notify_event_t *>(event);
    if (visibility->window != m_watched)
        return false;
    const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    if (covered != m_covered) {
        m_covered = covered;
        Q_EMIT coveredChanged(covered);
    }
    return false;
}
