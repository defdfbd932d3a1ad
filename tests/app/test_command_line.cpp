#include "CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

QStringList args(std::initializer_list<const char *> list)
{
    QStringList all{QStringLiteral("/usr/bin/glimmerscope")};
    for (const char *a : list)
        all << QString::fromUtf8(a);
    return all;
}

TEST(CommandLine, optionsAreAnsweredWithoutAWindowAndMistakesAreRefused)
{
    const struct
    {
        std::initializer_list<const char *> given;
        Action action;
        const char *says; // a part of text()
    } cases[] = {
        {{}, Action::Start, ""},
        {{"--help"}, Action::ShowHelp, "--version"},
        {{"-h"}, Action::ShowHelp, "Without options, opens the main window."},
        {{"--version"}, Action::ShowVersion, "Glimmerscope " GLIM_VERSION "\n"},
        {{"-v"}, Action::ShowVersion, "Glimmerscope " GLIM_VERSION "\n"},
        {{"--help", "--version"}, Action::ShowHelp, "--help"},
        {{"--help-all"}, Action::ShowHelp, "--version"},
        {{"--frobnicate"}, Action::Refuse, "glimmerscope: Unknown option 'frobnicate'; see glimmerscope --help\n"},
        {{"camlets.txt"}, Action::Refuse, "glimmerscope: unexpected argument 'camlets.txt'; see glimmerscope --help\n"},
    };
    for (const auto &c : cases) {
        const CommandLine line(args(c.given));
        const QString shown = QStringList(args(c.given).mid(1)).join(u' ');
        EXPECT_EQ(line.action(), c.action) << qPrintable(shown);
        EXPECT_TRUE(line.text().contains(QString::fromUtf8(c.says))) << qPrintable(shown) << qPrintable(line.text());
        EXPECT_EQ(line.text().isEmpty(), c.action == Action::Start) << qPrintable(shown);
    }
}

// The program itself, started as from a console without any display.
class WithoutDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), config.path());
        program.setProcessEnvironment(env);
    }
    int run(const QStringList &arguments)
    {
        program.start(QStringLiteral(GLIM_EXECUTABLE), arguments);
        EXPECT_TRUE(program.waitForFinished(30000));
        out = program.readAllStandardOutput();
        err = program.readAllStandardError();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    QTemporaryDir config;
    QProcess program;
    QByteArray out, err;
};

TEST_F(WithoutDisplay, helpAndVersionRunAndAPlainStartSaysWhyItCannotInOneLine)
{
    EXPECT_EQ(run({QStringLiteral("--version")}), 0);
    EXPECT_EQ(out, QByteArray("Glimmerscope " GLIM_VERSION "\n"));
    EXPECT_TRUE(err.isEmpty()) << err.constData();

    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    EXPECT_TRUE(out.startsWith("Usage: ")) << out.constData();
    EXPECT_TRUE(out.contains("--version")) << out.constData();

    EXPECT_EQ(run({QStringLiteral("--no-such-option")}), 2);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(err.count('\n'), 1) << err.constData();

    EXPECT_EQ(run({}), 2);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(err.count('\n'), 1) << err.constData();
    EXPECT_TRUE(err.startsWith("glimmerscope: no display")) << err.constData();
    // It stopped before the settings or the catalogue were touched.
    EXPECT_TRUE(QDir(config.path()).isEmpty());
}

} // namespace

int main(int argc, char **argv)
{
    // The help text names the program as the application was started.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
