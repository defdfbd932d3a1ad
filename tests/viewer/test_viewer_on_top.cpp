#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TestHttpServer.h"
#include "TfrView.h"

#include "TestApplication.h"
#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QTemporaryDir>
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

TEST(ViewerOnTop, alwaysOnTopTwiceReturnsTheWindowToNormal)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    qputenv("QT_QPA_PLATFORM", "xcb");
    ensureTestApplication();
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.sqlite"));
    {
        Registry store(settings);
        Registry::Key r = store.openKey(QString::fromLatin1(SettingsKeys::Proxy), true);
        r.writeBool(QStringLiteral("UseProxy"), false);
        r = store.openKey(QString::fromLatin1(SettingsKeys::Multimedia), true);
        r.writeBool(QStringLiteral("PlaySound"), false);
    }
    QDir().mkpath(dir.filePath(QStringLiteral("Data")));
    CatalogSchema::create(dir.filePath(QStringLiteral("Data")), QStringLiteral("Glimdeck"));
    CatalogTable table;
    table.open(dir.filePath(QStringLiteral("Data")), QStringLiteral("Glimdeck"));
    TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.setReply(TestHttpServer::Reply::silence());
    table.insert();
    table.setFieldValues({QStringLiteral("Cam"), server.url(QStringLiteral("/cam.jpg")), QString(), 60,
                          QStringLiteral("World"), QStringLiteral("Europe")});
    table.post();

    auto viewer = std::make_unique<TfrView>(&table, settings);
    viewer->setWindowTitle(QStringLiteral("Cam"));
    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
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

    viewer.reset();
    XCloseDisplay(display);
}

} // namespace
