#include "CheckCatalog.h"
#include "JpegEncoder.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The built program, copied into a program folder of its own whose catalogue
// points at a loopback server, started as from a console without a display.
class CheckCommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        const QByteArray picture =
            JpegEncoder::encode(32, 24, {}, [](int x, int, JSAMPLE *p) { p[0] = p[1] = p[2] = JSAMPLE(x * 8); });
        server.setScript([picture](const QByteArray &request) {
            if (request.startsWith("GET /cam.jpg "))
                return TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, picture);
            return TestHttpServer::Reply::http(404, "Not Found");
        });
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const QString refused = QStringLiteral("http://127.0.0.1:%1/cam.jpg").arg(probe.serverPort());
        probe.close();

        const QString folder = dir.filePath(QStringLiteral("Glimmerscope"));
        makeCheckCatalog(folder + QStringLiteral("/Data"),
                         {{QStringLiteral("Harbour\tcam"), server.url(QStringLiteral("/cam.jpg"))},
                          {QStringLiteral("Gone"), server.url(QStringLiteral("/gone.jpg"))},
                          {QStringLiteral("Dark"), refused}});
        makeCheckCatalog(dir.filePath(QStringLiteral("animals")),
                         {{QStringLiteral("Zoo"), server.url(QStringLiteral("/cam.jpg"))}}, QStringLiteral("Animals"));
        copyRows(dir.filePath(QStringLiteral("animals")), folder + QStringLiteral("/Data"));
        executable = folder + QStringLiteral("/glimmerscope");
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLIM_EXECUTABLE), executable));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        program.setProcessEnvironment(env);
    }

    static void copyRows(const QString &from, const QString &to)
    {
        SqliteDatabase db(CatalogSchema::tableFile(to, QStringLiteral("Glimdeck")),
                          SqliteDatabase::Mode::ReadWriteExisting);
        SqliteStatement attach(db, "ATTACH DATABASE ?1 AS other");
        attach.bind(1, CatalogSchema::tableFile(from, QStringLiteral("Glimdeck")));
        attach.step();
        db.exec("INSERT INTO main.\"Glimdeck\" (" // every column but the ID
                "\"Name\", \"PictureURL\", \"Description\", \"Update\", \"Category\", \"Continent\", \"Type\","
                " \"Favorites\", \"Homepage\", \"Email\", \"Icq\", \"Country\", \"OwnerName\", \"Bold\", \"Italic\","
                " \"Underline\", \"Color\") SELECT \"Name\", \"PictureURL\", \"Description\", \"Update\","
                " \"Category\", \"Continent\", \"Type\", \"Favorites\", \"Homepage\", \"Email\", \"Icq\", \"Country\","
                " \"OwnerName\", \"Bold\", \"Italic\", \"Underline\", \"Color\" FROM other.\"Glimdeck\"");
    }

    // The server in this process answers while the program runs.
    int run(const QStringList &arguments)
    {
        program.start(executable, arguments);
        EXPECT_TRUE(program.waitForStarted(10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
        out = program.readAllStandardOutput();
        err = program.readAllStandardError();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    int keptResults()
    {
        SqliteDatabase db(dir.filePath(QStringLiteral("Glimmerscope/Data/Glimdeck.sqlite")),
                          SqliteDatabase::Mode::ReadWriteExisting);
        SqliteStatement exists(db, "SELECT count(*) FROM sqlite_master WHERE name = 'CamletHealth'");
        exists.step();
        if (exists.integer(0) == 0)
            return 0;
        SqliteStatement q(db, "SELECT count(*) FROM \"CamletHealth\"");
        q.step();
        return int(q.integer(0));
    }

    QTemporaryDir dir;
    TestHttpServer server;
    QString executable;
    QProcess program;
    QByteArray out, err;
};

TEST_F(CheckCommandLine, aCategoryIsCheckedLineByLineAndTheExitStatusSaysWhetherAllWereOk)
{
    EXPECT_EQ(run({QStringLiteral("--check"), QStringLiteral("World")}), 1) << err.constData();
    QList<QByteArray> lines = out.split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray());
    ASSERT_EQ(lines.size(), 3) << out.constData();
    std::sort(lines.begin(), lines.end());
    const QString port = QString::number(server.port());
    const struct
    {
        const char *status;
        const char *name;
        QByteArray detail;
    } expected[] = {
        {"http-error", "Gone", "404 Not Found"},
        {"ok", "Harbour cam", "32 x 24, "},
        {"unreachable", "Dark", "Connection refused"},
    };
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        ASSERT_EQ(fields.size(), 5) << lines[i].constData();
        EXPECT_EQ(fields[0], expected[i].status);
        bool isNumber = false;
        EXPECT_GE(fields[1].toInt(&isNumber), 0);
        EXPECT_TRUE(isNumber) << lines[i].constData();
        EXPECT_EQ(fields[2], expected[i].name);
        EXPECT_TRUE(fields[3].startsWith("http://127.0.0.1:")) << lines[i].constData();
        EXPECT_TRUE(fields[4].startsWith(expected[i].detail)) << lines[i].constData();
    }
    EXPECT_EQ(err.count('\n'), 1) << err.constData();
    EXPECT_TRUE(err.startsWith("3 camlets checked in ")) << err.constData();
    EXPECT_TRUE(err.contains("1 ok")) << err.constData();
    EXPECT_EQ(keptResults(), 3);

    EXPECT_EQ(run({QStringLiteral("--check"), QStringLiteral("animals"), QStringLiteral("--per-host"),
                   QStringLiteral("1"), QStringLiteral("--parallel"), QStringLiteral("4")}),
              0)
        << err.constData();
    EXPECT_TRUE(out.startsWith("ok\t")) << out.constData();
    EXPECT_EQ(out.count('\n'), 1);
    EXPECT_EQ(keptResults(), 4);
}

TEST_F(CheckCommandLine, mistakesAreRefusedWithTwoAndHelpListsTheCheck)
{
    const struct
    {
        QStringList arguments;
        const char *says;
    } refused[] = {
        {{QStringLiteral("--check"), QStringLiteral("Cats")}, "no category 'Cats'"},
        {{QStringLiteral("--check"), QStringLiteral("World"), QStringLiteral("Space")}, "one category"},
        {{QStringLiteral("--check"), QStringLiteral("--per-host"), QStringLiteral("0")}, "--per-host needs a number"},
        {{QStringLiteral("--check"), QStringLiteral("--parallel"), QStringLiteral("many")}, "--parallel needs"},
        {{QStringLiteral("--parallel"), QStringLiteral("4")}, "go with --check"},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(run(c.arguments), 2) << qPrintable(c.arguments.join(u' '));
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(err.contains(c.says)) << err.constData();
    }
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(keptResults(), 0);

    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    for (const char *option : {"--check", "--per-host <N>", "--parallel <N>", "CATEGORY"})
        EXPECT_TRUE(out.contains(option)) << option;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
