// A login written into a picture address ("http://camuser:secret@host/") is
// sent with the request and shown nowhere: every way the program shows or
// prints an address is run with one, and its output searched for the
// password.
#include "CamletExchange.h"
#include "CamletForm.h"
#include "CamletRecord.h"
#include "CheckCatalog.h"
#include "ImportPlan.h"
#include "ImportPreviewModel.h"
#include "JpegEncoder.h"
#include "TestApplication.h"
#include "TestHttpServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Never sent percent-encoded here, so the search needs no other spelling.
constexpr char Password[] = "Pa55-w0rd";

// The built program in a portable folder of its own whose catalogue points
// at a loopback server that wants the login, run as from a console.
class PasswordsNotShown : public ::testing::Test
{
public: // the table of output paths below reaches in
    void SetUp() override
    {
        ensureTestApplication();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        const QByteArray picture =
            JpegEncoder::encode(32, 24, {}, [](int x, int, JSAMPLE *p) { p[0] = p[1] = p[2] = JSAMPLE(x * 8); });
        server.setScript([picture](const QByteArray &request) {
            // camuser:Pa55-w0rd
            if (request.startsWith("GET /cam.jpg ") &&
                request.contains("Authorization: Basic Y2FtdXNlcjpQYTU1LXcwcmQ="))
                return TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, picture);
            return TestHttpServer::Reply::http(404, "Not Found");
        });
        folder = dir.filePath(QStringLiteral("Glimmerscope"));
        makeCheckCatalog(folder + QStringLiteral("/Data"),
                         {{QStringLiteral("Gate"), withLogin(QStringLiteral("/cam.jpg"))},
                          {QStringLiteral("Gone"), withLogin(QStringLiteral("/gone.jpg"))}});
        executable = folder + QStringLiteral("/glimmerscope");
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLIM_EXECUTABLE), executable));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No keyring either: the passwords stay in the catalogue, the harder case.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        program.setProcessEnvironment(env);
    }

    QString withLogin(const QString &path) const
    {
        return QStringLiteral("http://camuser:%1@127.0.0.1:%2%3")
            .arg(QLatin1String(Password))
            .arg(server.port())
            .arg(path);
    }

    // Standard output and standard error together.
    QByteArray run(const QStringList &arguments)
    {
        program.start(executable, arguments);
        EXPECT_TRUE(program.waitForStarted(10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
        return program.readAllStandardOutput() + program.readAllStandardError();
    }

    // An address list whose rows carry the login: one with a host, one whose
    // name would be made of the whole address, one twice.
    QString importFile()
    {
        const QString path = dir.filePath(QStringLiteral("logins.urls"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const QString rows = withLogin(QStringLiteral("/other.jpg")) + u'\n' +
                             QStringLiteral("http://camuser:%1@/nohost.jpg\n").arg(QLatin1String(Password)) +
                             withLogin(QStringLiteral("/cam.jpg")) + u'\n';
        file.write(rows.toUtf8());
        return path;
    }

    QStringList catalogNames()
    {
        SqliteDatabase db(folder + QStringLiteral("/Data/Glimdeck.sqlite"), SqliteDatabase::Mode::ReadWriteExisting);
        SqliteStatement q(db, "SELECT \"Name\" FROM \"Glimdeck\"");
        QStringList names;
        while (q.step())
            names << q.text(0);
        return names;
    }

    QTemporaryDir dir;
    TestHttpServer server;
    QString folder;
    QString executable;
    QProcess program;
};

struct OutputPath
{
    const char *what;
    std::function<QString(PasswordsNotShown &)> shown; // everything the path showed
};

TEST_F(PasswordsNotShown, noOutputPathShowsThePassword)
{
    const OutputPath paths[] = {
        {"--check prints each camlet's address and detail",
         [](PasswordsNotShown &t) {
             const QByteArray output = t.run({QStringLiteral("--check")});
             // The login went out: the camera with it answered.
             EXPECT_TRUE(output.contains("ok\t")) << output.constData();
             EXPECT_TRUE(output.contains("camuser:\u2022\u2022\u2022@127.0.0.1")) << output.constData();
             return QString::fromUtf8(output);
         }},
        {"--import's terminal and the names it gives to rows without one",
         [](PasswordsNotShown &t) {
             const QByteArray output = t.run({QStringLiteral("--import"), t.importFile()});
             EXPECT_TRUE(output.contains("2 camlets imported")) << output.constData();
             return QString::fromUtf8(output) + u'\n' + t.catalogNames().join(u'\n');
         }},
        {"--export's file and terminal",
         [](PasswordsNotShown &t) {
             const QString file = t.dir.filePath(QStringLiteral("out.csv"));
             const QByteArray output = t.run({QStringLiteral("--export"), file});
             // The two camlets of the catalogue and the two imported above.
             EXPECT_TRUE(output.contains("passwords left out: 4")) << output.constData();
             QFile written(file);
             EXPECT_TRUE(written.open(QIODevice::ReadOnly));
             const QByteArray content = written.readAll();
             // The user name stays, so the login can be completed after an import.
             EXPECT_TRUE(content.contains("http://camuser@127.0.0.1:")) << content.constData();
             return QString::fromUtf8(output + content);
         }},
        {"the import preview's cells",
         [](PasswordsNotShown &t) {
             const ExchangeRead read = CamletExchange::readFile(t.importFile());
             EXPECT_FALSE(read.failed);
             ImportPreviewModel model(ImportPlan::make(read.rows, {t.withLogin(QStringLiteral("/cam.jpg"))},
                                                       CamletForm::toRow(CamletFormValues{})));
             EXPECT_EQ(model.rowCount(), 3);
             QStringList cells;
             for (int row = 0; row < model.rowCount(); ++row) {
                 for (int column = 0; column < model.columnCount(); ++column) {
                     for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::EditRole)})
                         cells << model.data(model.index(row, column), role).toString();
                 }
             }
             EXPECT_TRUE(cells.join(u'\n').contains(QStringLiteral("camuser:\u2022\u2022\u2022@")));
             return cells.join(u'\n');
         }},
        {"the import preview of a spreadsheet with a Password column",
         [](PasswordsNotShown &t) {
             const QString path = t.dir.filePath(QStringLiteral("cameras.csv"));
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("Name,PictureURL,Password\nYard,http://camuser@10.0.0.9/y.jpg," + QByteArray(Password) + "\n");
             file.close();
             const ExchangeRead read = CamletExchange::readFile(path);
             EXPECT_FALSE(read.failed);
             const ImportPlan plan = ImportPlan::make(read.rows, {}, CamletForm::toRow(CamletFormValues{}));
             // The column's password joins the address, so the import keeps it.
             EXPECT_EQ(plan.rows().at(0).values.at(CamletRecord::PictureURL).toString(),
                       QStringLiteral("http://camuser:%1@10.0.0.9/y.jpg").arg(QLatin1String(Password)));
             ImportPreviewModel model(plan);
             QStringList cells;
             for (int column = 0; column < model.columnCount(); ++column)
                 cells << model.data(model.index(0, column), Qt::DisplayRole).toString();
             return cells.join(u'\n');
         }},
    };
    for (const OutputPath &path : paths) {
        const QString shown = path.shown(*this);
        EXPECT_FALSE(shown.isEmpty()) << path.what;
        EXPECT_FALSE(shown.contains(QLatin1String(Password))) << path.what << ":\n" << shown.toStdString();
    }
}

// Asked for, the passwords are written, and the terminal warns of it.
TEST_F(PasswordsNotShown, anExportWithPasswordsWritesThemAndWarns)
{
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    program.start(executable, {QStringLiteral("--export"), file, QStringLiteral("--with-passwords")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    const QByteArray err = program.readAllStandardError();
    EXPECT_TRUE(err.contains("warning: '" + file.toUtf8() + "' holds login passwords as plain text"))
        << err.constData();
    EXPECT_FALSE(program.readAllStandardOutput().contains("left out"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().count(QByteArray("camuser:") + Password + '@'), 2);
}

} // namespace
