#include "PrivateTempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

// Runs the real program on the offscreen platform and ends it with a signal.
namespace {

bool waitFor(const std::function<bool()> &done, int ms = 60000)
{
    return QTest::qWaitFor(done, ms);
}

qint64 endedProcess()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForStarted(30000);
    const qint64 pid = p.processId();
    p.waitForFinished(30000);
    return pid;
}

QStringList runFolders(const QString &root)
{
    return QDir(root).entryList({QStringLiteral("glimmerscope-??????")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

class ProgramEnd : public ::testing::TestWithParam<int>
{
};

TEST_P(ProgramEnd, signalEndsTheRunLikeClosingTheMainWindow)
{
    QTemporaryDir temp, config;
    // Left by a killed run, and a folder of the same look without an owner.
    const QString abandoned = temp.filePath(QStringLiteral("glimmerscope-kIlLed"));
    const QString unowned = temp.filePath(QStringLiteral("glimmerscope-nOwnEr"));
    ASSERT_TRUE(QDir().mkpath(abandoned) && QDir().mkpath(unowned));
    QFile owner(abandoned + u'/' + QString::fromLatin1(PrivateTempFolder::ownerFileName()));
    ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
    owner.write(QByteArray::number(endedProcess()) + " 1\n");
    owner.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(GLIM_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(30000));

    // The run has made its own folder and removed the killed run's.
    QString own;
    ASSERT_TRUE(waitFor([&] {
        for (const QString &name : runFolders(temp.path()))
            if (name != QLatin1String("glimmerscope-nOwnEr") && name != QLatin1String("glimmerscope-kIlLed"))
                own = name;
        return !own.isEmpty() && !QFileInfo::exists(abandoned);
    })) << runFolders(temp.path()).join(u' ').toStdString();
    // Settled in its event loop with the main window up.
    const QString store = config.filePath(QStringLiteral("Quillfen/Glimmerscope/settings.sqlite"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(store); }));
    waitFor([] { return false; }, 1500);

    ASSERT_EQ(::kill(pid_t(program.processId()), GetParam()), 0);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(own)));
    EXPECT_TRUE(QFileInfo::exists(unowned));
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, ProgramEnd, ::testing::Values(SIGTERM, SIGINT));

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
