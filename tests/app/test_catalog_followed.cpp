#include "MainWindowTest.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTest>

namespace {

// The main window open on User Cams while the built program, copied into the
// window's own program folder, changes the same catalogue from the command
// line: what it commits reaches the open list without a restart.
class CatalogFollowed : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QList<FixtureCamlet> camlets;
        // Enough rows that the list scrolls, so that keeping its place means something.
        for (int i = 0; i < 80; ++i)
            camlets << FixtureCamlet{QStringLiteral("Cam %1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("User Cams")};
        camlets << FixtureCamlet{QStringLiteral("Harbour"), QStringLiteral("World")};
        writeCatalog(camlets);
        Registry().writeDefaults(); // as the first start does
        returningUser(QStringLiteral("User"));
        executable = programFolder + QStringLiteral("glimmerscope");
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLIM_EXECUTABLE), executable));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
    }
    // Runs the program to its end; its status.
    int run(const QStringList &arguments)
    {
        process.start(executable, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        err = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // The list scrolled to its middle with a row there current.
    void scrollToMiddle()
    {
        ASSERT_EQ(listed().size(), 80);
        pick(QStringLiteral("Cam 40"));
        QScrollBar *scroll = grid()->verticalScrollBar();
        ASSERT_GT(scroll->maximum(), 0) << "the list does not scroll";
        scroll->setValue(scroll->maximum() / 2);
        scrolledTo = scroll->value();
    }
    void expectPlaceKept() const
    {
        EXPECT_EQ(currentName(), QStringLiteral("Cam 40"));
        EXPECT_TRUE(grid()->selectionModel()->isRowSelected(grid()->currentIndex().row(), {}));
        EXPECT_EQ(grid()->verticalScrollBar()->value(), scrolledTo);
    }

    QString executable;
    QProcess process;
    QByteArray err;
    int scrolledTo = -1;
};

TEST_F(CatalogFollowed, rowsAnImportBesideTheWindowAddsAndDeletedRowsShowInItsList)
{
    start();
    window->resize(640, 480);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed().size() == 80; }, 10000)) << listed().size();
    scrollToMiddle();

    {
        QFile list(dir.filePath(QStringLiteral("list.csv")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("PictureURL,Name,Update,Category\n"
                   "http://cams.example/a.jpg,Aardvark,1,User Cams\n"
                   "http://cams.example/z.jpg,Zebra,1,User Cams\n"
                   "http://cams.example/w.jpg,Windmill,1,World\n");
    }
    ASSERT_EQ(run({QStringLiteral("--import"), dir.filePath(QStringLiteral("list.csv"))}), 0) << err.constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed().size() == 82; }, 10000)) << listed().size();
    EXPECT_TRUE(listed().contains(QStringLiteral("Aardvark")));
    EXPECT_TRUE(listed().contains(QStringLiteral("Zebra")));
    EXPECT_FALSE(listed().contains(QStringLiteral("Windmill"))) << "another category's row in the list";
    expectPlaceKept();
    EXPECT_EQ(child<QLabel>("lCategory")->text(), QStringLiteral("82"));

    // A row gone from the file leaves the list as well.
    catalogFile().remove(QStringLiteral("Cam 02"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed().size() == 81; }, 10000)) << listed().size();
    EXPECT_FALSE(listed().contains(QStringLiteral("Cam 02")));
    EXPECT_EQ(currentName(), QStringLiteral("Cam 40"));
}

TEST_F(CatalogFollowed, resultsOfACheckBesideTheWindowShowBesideTheNames)
{
    start();
    window->resize(640, 480);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed().size() == 80; }, 10000)) << listed().size();
    scrollToMiddle();
    ASSERT_EQ(model()->columnCount(), CamletListModel::CheckColumn) << "a check column before any check";

    // Nothing listens where the fixture's camlets point: each one fails fast.
    EXPECT_EQ(run({QStringLiteral("--check"), QStringLiteral("User Cams"), QStringLiteral("--per-host"),
                   QStringLiteral("16")}),
              1)
        << err.constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model()->columnCount() == CamletListModel::CheckColumn + 1; }, 10000))
        << model()->columnCount();
    for (int row : {0, 40, 79})
        EXPECT_EQ(model()->index(row, CamletListModel::CheckColumn).data().toString(), QStringLiteral("\u2718"));
    expectPlaceKept();
}

} // namespace
