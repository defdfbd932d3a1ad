#include "InstanceChannel.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "X11WindowFinder.h"

#include "TestApplication.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Runs under a real X server with a window manager (see scripts/run-tests).
namespace {

const QString Caption = QStringLiteral("Glimmerscope");

class SingleInstance : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }
    void SetUp() override
    {
        finder = X11WindowFinder::connect();
        if (!finder)
            GTEST_SKIP() << "needs an X display";
        // A copy that an earlier test ended may still be leaving the desktop.
        ASSERT_TRUE(waitFor([&] { return !finder->findWindow(Caption).has_value(); }, 10000))
            << "a Glimmerscope window is already on this display";
        storeFile = config.filePath(QStringLiteral("Quillfen/Glimmerscope/settings.sqlite"));
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    void TearDown() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(5000);
        }
    }
    template <typename F> static bool waitFor(F condition, int ms = 10000) { return QTest::qWaitFor(condition, ms); }
    bool isMinimised(WindowFinder::WindowId window)
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
        xprop.waitForFinished(5000);
        return xprop.readAllStandardOutput().contains("_NET_WM_STATE_HIDDEN");
    }
    // A busy window manager may miss the first request: ask again while waiting.
    bool minimise(WindowFinder::WindowId window)
    {
        return waitFor(
            [&] {
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("windowminimize"), QString::number(window)});
                return isMinimised(window);
            },
            15000);
    }
    QByteArray storeBytes()
    {
        QFile f(storeFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int runSecondCopy(qint64 *elapsed)
    {
        QProcess second;
        second.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        second.start(QStringLiteral(GLIM_EXECUTABLE), {});
        EXPECT_TRUE(second.waitForFinished(10000));
        *elapsed = t.elapsed();
        return second.exitCode();
    }

    std::unique_ptr<X11WindowFinder> finder;
    QTemporaryDir config;
    QString storeFile;
    QProcessEnvironment env;
    QProcess first;
};

TEST_F(SingleInstance, secondCopyRestoresTheRunningOneAndExitsWithoutWriting)
{
    {
        Registry store(storeFile);
        Registry::Key r = store.openKey(QString::fromLatin1(SettingsKeys::Options), true);
        r.writeBool(QStringLiteral("Splash"), false);
        r.writeString(QStringLiteral("Category"), QStringLiteral("World"));
    }
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(GLIM_EXECUTABLE), {});
    ASSERT_TRUE(waitFor([&] { return finder->findWindow(Caption).has_value(); })) << "first copy showed no window";
    const auto window = *finder->findWindow(Caption);

    ASSERT_TRUE(minimise(window));

    const QByteArray before = storeBytes();
    qint64 elapsed = 0;
    EXPECT_EQ(runSecondCopy(&elapsed), 0);
    EXPECT_LT(elapsed, 5000);
    EXPECT_TRUE(waitFor([&] { return !isMinimised(window); }, 5000)) << "running copy was not restored";
    EXPECT_EQ(storeBytes(), before);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(finder->findWindow(Caption), window);
}

TEST_F(SingleInstance, aCopyStartedDuringTheSplashEndsWithoutAWindow)
{
    // A first start: defaults are written and the splash shows for 3 seconds.
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(GLIM_EXECUTABLE), {});
    ASSERT_TRUE(waitFor([&] { return finder->findWindow(QStringLiteral("Splash")).has_value(); }))
        << "the first copy showed no splash";
    ASSERT_FALSE(finder->findWindow(Caption).has_value());
    const QByteArray before = storeBytes();

    qint64 elapsed = 0;
    EXPECT_EQ(runSecondCopy(&elapsed), 0);
    EXPECT_EQ(storeBytes(), before) << "the second copy wrote settings";
    EXPECT_EQ(first.state(), QProcess::Running);

    // Once the splash has gone, one main window stands: the first copy's.
    ASSERT_TRUE(waitFor([&] { return finder->findWindow(Caption).has_value(); }));
    // The second copy's request came before this one, which the first copy
    // answers by restoring its window: by then it has done all the second
    // copy asked for.
    const auto window = *finder->findWindow(Caption);
    ASSERT_TRUE(minimise(window));
    ASSERT_TRUE(InstanceChannel(InstanceChannel::defaultName()).askRunningCopyToRaise(5000));
    ASSERT_TRUE(waitFor([&] { return !isMinimised(window); })) << "the first copy did not answer";
    int mainWindows = 0;
    for (WindowFinder::WindowId topLevel : finder->topLevelWindows())
        mainWindows += finder->caption(topLevel) == Caption;
    EXPECT_EQ(mainWindows, 1);
}

TEST_F(SingleInstance, theMainWindowIsCentredWithItsFrame)
{
    {
        Registry store(storeFile);
        store.openKey(QString::fromLatin1(SettingsKeys::Options), true).writeBool(QStringLiteral("Splash"), false);
    }
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(GLIM_EXECUTABLE), {});
    ASSERT_TRUE(waitFor([&] { return finder->findWindow(Caption).has_value(); }));
    const auto window = *finder->findWindow(Caption);
    auto run = [](const QString &program, const QStringList &arguments) {
        QProcess p;
        p.start(program, arguments);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // The frame's outer rectangle: the client's place and size from the X
    // server with the window manager's frame around it (left, right, top,
    // bottom); empty while the window manager has not framed the window.
    auto outerFrame = [&]() -> QRect {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
        auto number = [&](const char *label) {
            const int at = info.indexOf(QLatin1String(label));
            return at < 0 ? -1 : info.mid(at + int(qstrlen(label))).section(u'\n', 0, 0).trimmed().toInt();
        };
        const QStringList extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                                  QStringLiteral("_NET_FRAME_EXTENTS")})
                                        .section(u'=', 1)
                                        .split(u',');
        if (extents.size() != 4 || extents[2].trimmed().toInt() <= 0)
            return {};
        const int frameLeft = extents[0].trimmed().toInt(), frameRight = extents[1].trimmed().toInt();
        const int frameTop = extents[2].trimmed().toInt(), frameBottom = extents[3].trimmed().toInt();
        return QRect(number("Absolute upper-left X:") - frameLeft, number("Absolute upper-left Y:") - frameTop,
                     number("Width:") + frameLeft + frameRight, number("Height:") + frameTop + frameBottom);
    };
    // The program places the window once the window manager has framed it;
    // wait for the place, not for a guessed time.
    QRect frame;
    waitFor([&] {
        frame = outerFrame();
        return !frame.isEmpty() && qAbs(frame.left() + frame.width() / 2 - 1024 / 2) <= 2 &&
               qAbs(frame.top() + frame.height() / 2 - 768 / 2) <= 2;
    });
    ASSERT_FALSE(frame.isEmpty()) << "no frame extents";
    // Centred on the 1024 x 768 screen.
    EXPECT_NEAR(frame.left() + frame.width() / 2, 1024 / 2, 2);
    EXPECT_NEAR(frame.top() + frame.height() / 2, 768 / 2, 2);
}

TEST_F(SingleInstance, aForeignWindowWithTheCaptionAlsoStopsAStart)
{
    QWidget foreign;
    foreign.setWindowTitle(Caption);
    foreign.resize(200, 100);
    foreign.show();
    ASSERT_TRUE(waitFor([&] { return finder->findWindow(Caption).has_value(); }));
    qint64 elapsed = 0;
    EXPECT_EQ(runSecondCopy(&elapsed), 0);
    EXPECT_FALSE(QFile::exists(storeFile)) << "the stopped copy touched the settings";
    EXPECT_TRUE(foreign.isVisible());
}

} // namespace
