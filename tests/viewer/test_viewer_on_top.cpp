#include "ViewerTest.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib defines macros such as Status and None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Whether the window manager keeps the window above others, as it tells other
// clients through the window's _NET_WM_STATE.
bool keptAbove(Display *display, Window window)
{
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || atoms[i] == above;
        XFree(data);
    }
    return found;
}

class ViewerOnTop : public ViewerTest
{
protected:
    // The window manager's view of a window needs the real display.
    static void SetUpTestSuite()
    {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
        ensureTestApplication();
    }
};

TEST_F(ViewerOnTop, alwaysOnTopTwiceReturnsTheWindowToNormal)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    server.setReply(TestHttpServer::Reply::silence());
    QPointer<TfrView> viewer = openViewer({QStringLiteral("Cam"), server.url(QStringLiteral("/cam.jpg")), QString(), 60,
                                           QStringLiteral("World"), QStringLiteral("Europe")},
                                          QStringLiteral("Cam"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    const Window window = Window(viewer->winId());
    QAction *onTop = viewer->findChild<QAction *>(QStringLiteral("AlwaysOnTop1"));
    ASSERT_NE(onTop, nullptr);
    EXPECT_FALSE(onTop->isChecked());
    EXPECT_FALSE(keptAbove(display, window));

    onTop->trigger();
    EXPECT_TRUE(onTop->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return keptAbove(display, window); }, 10'000));
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(Window(viewer->winId()), window) << "the window was made anew";

    onTop->trigger();
    EXPECT_FALSE(onTop->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !keptAbove(display, window); }, 10'000));
    EXPECT_TRUE(viewer->isVisible());

    delete viewer.data();
    XCloseDisplay(display);
}

} // namespace
