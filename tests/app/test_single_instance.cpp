#include "Registry.h"
#include "SettingsKeys.h"
#include "X11WindowFinder.h"

#include "TestApplication.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
        ASSERT_FALSE(finder->findWindow(Caption)) << "a Glimmerscope window is already on this display";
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
    template <typename F> bool waitFor(F condition, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms)
                return false;
            QTest::qWait(50);
        }
        return true;
    }
    bool isMinimised(WindowFinder::WindowId window)
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
        xprop.waitForFinished(5000);
        return xprop.readAllStandardOutput().contains("_NET_WM_STATE_HIDDEN");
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
        Registry r(storeFile);
        r.openKey(QString::fromLatin1(SettingsKeys::Options), true);
        r.writeBool(QStringLiteral("Splash"), false);
        r.writeString(QStringLiteral("Category"), QStringLiteral("World"));
    }
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(GLIM_EXECUTABLE), {});
    ASSERT_TRUE(waitFor([&] { return finder->findWindow(Caption).has_value(); })) << "first copy showed no window";
    const auto window = *finder->findWindow(Caption);

    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(window)});
    ASSERT_TRUE(waitFor([&] { return isMinimised(window); }, 5000));

    const QByteArray before = storeBytes();
    qint64 elapsed = 0;
    EXPECT_EQ(runSecondCopy(&elapsed), 0);
    EXPECT_LT(elapsed, 5000);
    EXPECT_TRUE(waitFor([&] { return !isMinimised(window); }, 5000)) << "running copy was not restored";
    EXPECT_EQ(storeBytes(), before);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(finder->findWindow(Caption), window);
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
