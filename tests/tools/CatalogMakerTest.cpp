#include "CatalogMaker.h"
#include "CamletRecord.h"
#include "CamletSourceFile.h"
#include "CatalogError.h"
#include "CatalogFile.h"
#include "CatalogTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct RunResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

RunResult runMakeCatalog(const QString &source, const QString &dataFolder)
{
    QProcess process;
    process.start(QStringLiteral(GLIM_MAKE_CATALOG), {source, dataFolder});
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QStringList everythingIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class CatalogMakerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_data = m_dir.path() + QStringLiteral("/Glimmerscope/Data");
        m_source = CamletSourceFile::read(QStringLiteral(GLIM_CATALOG_SOURCE));
        ASSERT_TRUE(m_source.isValid());
    }

    QTemporaryDir m_dir;
    QString m_data;
    CamletSourceFile m_source;
};

TEST_F(CatalogMakerTest, builtTableHoldsEverySuppliedCamletAsTheProgramReadsIt)
{
    ASSERT_EQ(CatalogMaker::make(m_source, m_data), CatalogMaker::Outcome::Created);
    EXPECT_EQ(everythingIn(m_data), QStringList{QStringLiteral("Glimdeck.sqlite")});

    CatalogTable table;
    table.open(m_data, QStringLiteral("Glimdeck"));
    EXPECT_EQ(table.recordCount(), int(m_source.rows().size()));

    table.setFilter(QStringLiteral("Category"), QStringLiteral("Space"));
    table.setFiltered(true);
    const auto spaceRows = std::count_if(m_source.rows().cbegin(), m_source.rows().cend(), [](const auto &row) {
        return row.values[CamletRecord::Category].toString() == QLatin1String("Space");
    });
    EXPECT_GT(spaceRows, 0);
    EXPECT_EQ(table.recordCount(), int(spaceRows));

    table.setFiltered(false);
    ASSERT_TRUE(CatalogFile::selectListed(table, QStringLiteral("The Sun at 193 Angstrom (SDO/AIA)")));
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Category")), QStringLiteral("Space"));
    EXPECT_EQ(table.fieldAsInteger(QStringLiteral("Color")), -2147483640); // 0x80000008 as the editor stores it
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Favorites")), QStringLiteral("True"));
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Bold")), QStringLiteral("True"));
    EXPECT_EQ(table.fieldAsInteger(QStringLiteral("Update")), 900);
    EXPECT_TRUE(table.fieldAsString(QStringLiteral("Description")).contains(u'\n'));

    ASSERT_TRUE(CatalogFile::selectListed(table, QStringLiteral("Interstate 5 at Vollmers")));
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Country")), QStringLiteral("United States (California)"));
    EXPECT_EQ(table.fieldAsString(QStringLiteral("PictureURL")),
              QStringLiteral("https://www.dot.ca.gov/cwwp2/data/d2/cctv/image/vollmers/vollmers.jpg"));
}

TEST_F(CatalogMakerTest, rebuildKeepsTheTableTheUserChanged)
{
    const RunResult first = runMakeCatalog(QStringLiteral(GLIM_CATALOG_SOURCE), m_data);
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
    EXPECT_TRUE(first.out.contains(QLatin1String("created"))) << qPrintable(first.out);

    int count = 0;
    {
        CatalogTable table;
        table.open(m_data, QStringLiteral("Glimdeck"));
        ASSERT_TRUE(CatalogFile::selectListed(table, QStringLiteral("Sunspots (SDO/HMI)")));
        table.edit();
        table.setFieldValues({QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("User Cams")});
        table.post();
        table.insert();
        table.setFieldValues({QStringLiteral("My own cam"), QStringLiteral("http://cam.example.org/a.jpg")});
        table.post();
        count = table.recordCount();
    }

    const RunResult second = runMakeCatalog(QStringLiteral(GLIM_CATALOG_SOURCE), m_data);
    ASSERT_EQ(second.exitCode, 0) << qPrintable(second.err);
    EXPECT_TRUE(second.out.contains(QLatin1String("kept"))) << qPrintable(second.out);

    CatalogTable table;
    table.open(m_data, QStringLiteral("Glimdeck"));
    EXPECT_EQ(table.recordCount(), count);
    ASSERT_TRUE(CatalogFile::selectListed(table, QStringLiteral("Sunspots (SDO/HMI)")));
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Category")), QStringLiteral("User Cams"));
    EXPECT_TRUE(CatalogFile::selectListed(table, QStringLiteral("My own cam")));
}

TEST_F(CatalogMakerTest, buildInterruptedBeforeTheRenameLeavesNoTable)
{
    QString seen;
    EXPECT_THROW(CatalogMaker::make(m_source, m_data,
                                    [&](const QString &temporary) {
                                        seen = temporary;
                                        throw CatalogError(QStringLiteral("interrupted"));
                                    }),
                 CatalogError);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_NE(seen, CatalogMaker::tableFile(m_data));
    EXPECT_FALSE(QFile::exists(CatalogMaker::tableFile(m_data)));
    EXPECT_FALSE(QFile::exists(seen));
    EXPECT_TRUE(everythingIn(m_data).isEmpty()) << qPrintable(everythingIn(m_data).join(u' '));

    // The next build is not fooled into keeping anything.
    EXPECT_EQ(CatalogMaker::make(m_source, m_data), CatalogMaker::Outcome::Created);
    CatalogTable table;
    table.open(m_data, QStringLiteral("Glimdeck"));
    EXPECT_EQ(table.recordCount(), int(m_source.rows().size()));
}

TEST_F(CatalogMakerTest, leftoversOfAKilledBuildDoNotCountAsATable)
{
    // A build killed outright cannot clean up its work folder.
    ASSERT_TRUE(QDir().mkpath(m_data + QStringLiteral("/.Glimdeck-build-AbC123")));
    QFile half(m_data + QStringLiteral("/.Glimdeck-build-AbC123/Glimdeck.sqlite"));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write("SQLite format 3");
    half.close();

    EXPECT_EQ(CatalogMaker::make(m_source, m_data), CatalogMaker::Outcome::Created);
    CatalogTable table;
    table.open(m_data, QStringLiteral("Glimdeck"));
    EXPECT_EQ(table.recordCount(), int(m_source.rows().size()));
}

TEST_F(CatalogMakerTest, tableThatAppearsDuringTheBuildIsNotReplaced)
{
    const QString target = CatalogMaker::tableFile(m_data);
    const auto outcome = CatalogMaker::make(m_source, m_data, [&](const QString &) {
        QFile other(target);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("the user's");
    });
    EXPECT_EQ(outcome, CatalogMaker::Outcome::Kept);
    QFile other(target);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("the user's"));
    EXPECT_EQ(everythingIn(m_data), QStringList{QStringLiteral("Glimdeck.sqlite")});
}

TEST_F(CatalogMakerTest, faultySourceBuildsNothingAndNamesTheLine)
{
    const QString bad = m_dir.path() + QStringLiteral("/bad.txt");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# test\nName: A\nCategory: Weathr\n");
    file.close();

    const RunResult run = runMakeCatalog(bad, m_data);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(bad + QStringLiteral(":3: error: category 'Weathr'"))) << qPrintable(run.err);
    EXPECT_FALSE(QFile::exists(CatalogMaker::tableFile(m_data)));
}

} // namespace
