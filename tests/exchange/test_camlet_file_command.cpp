#include "CamletExchange.h"
#include "CamletRecord.h"
#include "CatalogFile.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QVariantList camlet(const QString &name, const QString &category)
{
    return {name,      QStringLiteral("http://127.0.0.1/") + name + QStringLiteral(".jpg"),
            QString(), qint64(30),
            category,  QString(),
            QString(), false,
            QString(), QString(),
            qint64(0), QString(),
            QString(), false,
            false,     false,
            qint64(0)};
}

// The program copied into a portable folder of its own with a small
// catalogue, run as from a console without any display.
class CamletFileCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("Glimmerscope"));
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Data")));
        executable = program + QStringLiteral("/glimmerscope");
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLIM_EXECUTABLE), executable));
        CatalogSchema::create(program + QStringLiteral("/Data"), CatalogSchema::catalogTableName());
        table.open(program + QStringLiteral("/Data"), CatalogSchema::catalogTableName());
        table.insertRows({camlet(QStringLiteral("Tower"), QStringLiteral("World")),
                          camlet(QStringLiteral("Comet"), QStringLiteral("Space")),
                          camlet(QStringLiteral("Mine"), QStringLiteral("User cams"))});

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        process.setProcessEnvironment(env);
    }
    int run(const QStringList &arguments)
    {
        process.start(executable, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        out = process.readAllStandardOutput();
        err = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QStringList names(const QString &file)
    {
        const ExchangeRead read = CamletExchange::readFile(file);
        EXPECT_FALSE(read.failed) << qPrintable(read.failure.message);
        QStringList all;
        for (const ExchangeRow &row : read.rows)
            all << row.values[CamletRecord::Name].toString();
        return all;
    }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    QString executable;
    CatalogTable table;
    QProcess process;
    QByteArray out, err;
};

TEST_F(CamletFileCommand, exportWritesTheCatalogueOrOneCategoryWithoutADisplay)
{
    EXPECT_EQ(run({QStringLiteral("--export"), path("all.csv")}), 0) << err.constData();
    EXPECT_EQ(names(path("all.csv")),
              (QStringList{QStringLiteral("Tower"), QStringLiteral("Comet"), QStringLiteral("Mine")}));
    EXPECT_TRUE(out.contains("3 camlets written")) << out.constData();

    // The category as its button names it; both spellings of User Cams.
    EXPECT_EQ(
        run({QStringLiteral("--export"), path("user.txt"), QStringLiteral("--category"), QStringLiteral("user cams")}),
        0)
        << err.constData();
    EXPECT_EQ(names(path("user.txt")), QStringList{QStringLiteral("Mine")});

    EXPECT_EQ(run({QStringLiteral("--export"), path("x.txt"), QStringLiteral("--category"), QStringLiteral("Misc")}),
              2);
    EXPECT_TRUE(err.contains("no category 'Misc'")) << err.constData();
    EXPECT_FALSE(QFile::exists(path("x.txt")));
}

TEST_F(CamletFileCommand, importSkipsDuplicatesListsRefusedRowsAndSaysSoInItsStatus)
{
    {
        QFile list(path("list.csv"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("PictureURL,Name,Update\n"
                   "http://cams.example/a.jpg,New A,1\n"
                   "http://127.0.0.1/Comet.jpg,Comet again,1\n"
                   "http://cams.example/b.jpg,Broken,x\n"
                   "http://cams.example/c.jpg,New C,2\n");
    }
    EXPECT_EQ(run({QStringLiteral("--import"), path("list.csv")}), 1);
    EXPECT_TRUE(out.contains("2 camlets imported, 1 already there, 1 refused")) << out.constData();
    EXPECT_TRUE(err.contains("line 4: bad number 'x' for Update")) << err.constData();
    table.setFiltered(false);
    EXPECT_EQ(table.pictureUrls().size(), 5);

    // The same list again: everything there is already there, the refused row still refused.
    EXPECT_EQ(run({QStringLiteral("--import"), path("list.csv")}), 1);
    EXPECT_TRUE(out.contains("0 camlets imported, 3 already there, 1 refused")) << out.constData();

    {
        QFile list(path("good.urls"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("# mine\nhttp://other.example/cam.jpg\n");
    }
    EXPECT_EQ(run({QStringLiteral("--import"), path("good.urls")}), 0) << err.constData();
    EXPECT_EQ(table.pictureUrls().size(), 6);
}

TEST_F(CamletFileCommand, suppliedCamletsJoinAnOlderCatalogueOnceWithoutReplacingIt)
{
    const ExchangeRead supplied = CamletExchange::readFile(QStringLiteral(GLIM_CATALOG_SOURCE));
    ASSERT_FALSE(supplied.failed) << qPrintable(supplied.failure.message);
    const qsizetype count = supplied.rows.size();
    ASSERT_GE(count, 2);

    // The user already watches one of the supplied cameras under a name of their own.
    QVariantList own = camlet(QStringLiteral("My sun"), QStringLiteral("User Cams"));
    own[CamletRecord::PictureURL] = supplied.rows.front().values[CamletRecord::PictureURL];
    table.insertRows({own});
    table.setFiltered(false);
    const QSet<QString> before = table.pictureUrls();
    const int rowsBefore = table.recordCount();
    // Counted afresh from the file, as the next start would count them.
    const auto rowsNow = [&] {
        CatalogTable fresh;
        fresh.open(dir.filePath(QStringLiteral("Glimmerscope/Data")), CatalogSchema::catalogTableName());
        fresh.setFiltered(false);
        return fresh.recordCount();
    };

    EXPECT_EQ(run({QStringLiteral("--import"), QStringLiteral(GLIM_CATALOG_SOURCE)}), 0) << err.constData();
    EXPECT_TRUE(out.contains(QStringLiteral("%1 camlets imported, 1 already there").arg(count - 1).toUtf8()))
        << out.constData();
    // One row per address: none twice, the user's own kept, every supplied one there.
    const QSet<QString> after = table.pictureUrls();
    EXPECT_EQ(rowsNow(), rowsBefore + count - 1);
    EXPECT_EQ(after.size(), rowsNow());
    EXPECT_TRUE(after.contains(before));
    for (const ExchangeRow &row : supplied.rows)
        EXPECT_TRUE(after.contains(row.values[CamletRecord::PictureURL].toString()));
    {
        CatalogTable fresh;
        fresh.open(dir.filePath(QStringLiteral("Glimmerscope/Data")), CatalogSchema::catalogTableName());
        EXPECT_TRUE(CatalogFile::selectListed(fresh, QStringLiteral("My sun"))) << "the user's own name is kept";
    }

    // Importing again, as after the next upgrade, adds nothing.
    EXPECT_EQ(run({QStringLiteral("--import"), QStringLiteral(GLIM_CATALOG_SOURCE)}), 0) << err.constData();
    EXPECT_TRUE(out.contains(QStringLiteral("0 camlets imported, %1 already there").arg(count).toUtf8()))
        << out.constData();
    EXPECT_EQ(rowsNow(), rowsBefore + count - 1);
}

TEST_F(CamletFileCommand, unusableFilesAndMistakenOptionsEndWithStatusTwo)
{
    {
        QFile list(path("open.csv"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("PictureURL,Name\nhttp://cams.example/a.jpg,A\n\"http://cams.example/b.jpg,B\n");
    }
    EXPECT_EQ(run({QStringLiteral("--import"), path("open.csv")}), 2);
    EXPECT_TRUE(err.contains("line 3")) << err.constData();
    EXPECT_EQ(table.pictureUrls().size(), 3);

    EXPECT_EQ(run({QStringLiteral("--import"), path("missing.txt")}), 2);
    EXPECT_EQ(run({QStringLiteral("--import"), path("list.xml")}), 2);
    EXPECT_EQ(run({QStringLiteral("--category"), QStringLiteral("Space")}), 2);
    EXPECT_EQ(run({QStringLiteral("--import"), path("a.txt"), QStringLiteral("--export"), path("b.txt")}), 2);

    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    EXPECT_TRUE(out.contains("--export <file>")) << out.constData();
    EXPECT_TRUE(out.contains("--import <file>"));
    EXPECT_TRUE(out.contains("--category <name>"));
}

TEST_F(CamletFileCommand, importOfAPipeOrDeviceEndsAtOnceWithStatusTwo)
{
    const QString fifo = path("list.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero.txt")));
    // Nothing ever writes to the pipe: an import that opened it would wait
    // for ever, and run() would give up on it.
    for (const QString &file : {fifo, path("zero.txt")}) {
        EXPECT_EQ(run({QStringLiteral("--import"), file}), 2) << qPrintable(file);
        EXPECT_TRUE(err.contains("is not an ordinary file")) << err.constData();
    }
    EXPECT_EQ(table.pictureUrls().size(), 3);
}

// A disk of its own that is full: a small file system mounted in a mount
// namespace of the test's own, where root needs no rights of the machine.
TEST_F(CamletFileCommand, exportToAFullDiskSaysSoWithThePath)
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no private mount namespace here";
    const QString disk = path("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString target = disk + QStringLiteral("/all.csv");
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount -t tmpfs -o size=4k tmpfs \"$1\" && head -c 65536 /dev/zero >\"$1/fill\"; "
                                  "exec \"$2\" --export \"$1/all.csv\""),
                   QStringLiteral("sh"), disk, executable});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray said = process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 2) << said.constData();
    EXPECT_TRUE(said.contains(QStringLiteral("cannot write '%1': the disk is full").arg(target).toUtf8()))
        << said.constData();
    EXPECT_FALSE(said.contains("Unknown error")) << said.constData();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
