#include "InstanceChannel.h"
#include "X11WindowFinder.h"

#include "TestApplication.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Runs under a real X server with a window manager (see scripts/run-tests).
namespace {

const QString Caption = QStringLiteral("Glimmerscope");

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The frame's outer rectangle: the client's place and size from the X server
// with the window manager's frame around it; empty while the window manager
// has not framed the window.
QRect outerFrame(WindowFinder::WindowId window)
{
    const QString id = QString::number(window);
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto number = [&](const char *label) {
        const int at = info.indexOf(QLatin1String(label));
        return at < 0 ? -1 : info.mid(at + int(qstrlen(label))).section(u'\n', 0, 0).trimmed().toInt();
    };
    const QStringList extents =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})
            .section(u'=', 1)
            .split(u',');
    if (extents.size() != 4 || extents[2].trimmed().toInt() <= 0)
        return {};
    const int left = extents[0].trimmed().toInt(), right = extents[1].trimmed().toInt();
    const int top = extents[2].trimmed().toInt(), bottom = extents[3].trimmed().toInt();
    return QRect(number("Absolute upper-left X:") - left, number("Absolute upper-left Y:") - top,
                 number("Width:") + left + right, number("Height:") + top + bottom);
}

// Whether the window manager stacks one window above the other.
bool isAbove(WindowFinder::WindowId upper, WindowFinder::WindowId lower)
{
    const QString stacking =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<WindowFinder::WindowId> order;
    for (const QString &entry : stacking.section(u'#', 1).split(u','))
        order << entry.trimmed().toULongLong(nullptr, 16);
    const qsizetype u = order.indexOf(upper), l = order.indexOf(lower);
    return u >= 0 && l >= 0 && u > l;
}

template <typename F> bool waitFor(F condition, int ms = 10000)
{
    return QTest::qWaitFor(condition, ms);
}

TEST(FirstRunPlacement, theMainWindowOpensWhollyOnTheScreenEveryTime)
{
    ensureTestApplication();
    const auto finder = X11WindowFinder::connect();
    if (!finder)
        GTEST_SKIP() << "needs an X display";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A window of the test's own over the middle of the screen.
    QWidget cover;
    cover.setWindowTitle(QStringLiteral("Cover"));
    cover.setGeometry(screen.center().x() - 100, screen.center().y() - 50, 200, 100);
    QElapsedTimer clock;
    clock.start();
    for (int start = 1; start <= 20; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(waitFor([&] { return !finder->findWindow(Caption).has_value(); }))
            << "a Glimmerscope window is already on this display";
        QTemporaryDir config; // no settings file: a first run, with its splash
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(GLIM_EXECUTABLE), {});
        // The splash is closed as soon as it shows, as the window manager's
        // close button would, so that twenty starts take well under a minute.
        ASSERT_TRUE(waitFor([&] { return finder->findWindow(QStringLiteral("Splash")).has_value(); }));
        const auto splash = *finder->findWindow(QStringLiteral("Splash"));
        waitFor(
            [&] {
                run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(splash)});
                return finder->findWindow(Caption).has_value();
            },
            5000);
        ASSERT_TRUE(waitFor([&] { return finder->findWindow(Caption).has_value(); })) << "no main window";
        const auto window = *finder->findWindow(Caption);
        // The program places its window before it answers requests, and the
        // window manager handles its requests in order: once the window
        // stands above another window at a request made now, its place is
        // final.
        cover.show();
        cover.raise();
        ASSERT_TRUE(waitFor([&] { return isAbove(cover.winId(), window); })) << "the cover was not raised";
        ASSERT_TRUE(InstanceChannel(InstanceChannel::defaultName()).askRunningCopyToRaise(5000));
        ASSERT_TRUE(waitFor([&] { return isAbove(window, cover.winId()); })) << "the program did not answer";
        QRect frame;
        ASSERT_TRUE(waitFor([&] { return !(frame = outerFrame(window)).isEmpty(); })) << "no frame extents";
        EXPECT_TRUE(screen.contains(frame))
            << "frame at " << frame.x() << "," << frame.y() << " size " << frame.width() << "x" << frame.height();
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(10000));
    }
    EXPECT_LT(clock.elapsed(), 60000);
}

} // namespace
