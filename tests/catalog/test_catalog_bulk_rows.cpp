// Many rows deleted or moved at once: one transaction, all or none, and the
// view read and announced once.
#include "CatalogError.h"
#include "CatalogFile.h"
#include "CatalogFixture.h"
#include "CatalogTable.h"
#include "SqliteDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BulkRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(folder);
        CatalogSchema::create(folder, QStringLiteral("Glimdeck"));
        CatalogTable maker;
        maker.open(folder, QStringLiteral("Glimdeck"));
        std::vector<QVariantList> rows;
        for (int i = 1; i <= 300; ++i)
            rows.push_back({QStringLiteral("Cam %1").arg(i),
                            QStringLiteral("http://127.0.0.1/%1.jpg").arg(i),
                            {},
                            30,
                            i % 3 == 0 ? QStringLiteral("Space") : QStringLiteral("World")});
        maker.insertRows(rows);
        maker.close();
        table.open(folder, QStringLiteral("Glimdeck"));
        table.setFilterCaseInsensitive(true);
        table.setFilter(QStringLiteral("Category"), QStringLiteral("World"));
        table.setFiltered(true);
        QObject::connect(&table, &CatalogTable::dataChanged, [this] { ++announced; });
        announced = 0;
    }

    QString folder;
    QTemporaryDir dir;
    CatalogTable table;
    int announced = 0;
};

TEST_F(BulkRows, deletesAndMovesGoInOneStepEachAndPassOverUnknownIds)
{
    ASSERT_EQ(table.recordCount(), 200);
    const int readsBefore = table.viewReads();
    QList<qint64> ids;
    for (qint64 id = 1; id <= 120; ++id)
        ids << id;
    ids << 9999; // not in the table
    table.moveRows(ids, QStringLiteral("Animals"));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(table.viewReads() - readsBefore, 1);
    EXPECT_EQ(CatalogFile::ids(folder, QStringLiteral("Animals")).size(), 120u);
    EXPECT_EQ(table.recordCount(), 120) << "the World view without the moved rows";

    table.deleteRows({121, 122, 123, 124, 9999});
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(CatalogFile::rowCount(folder), 296);
    EXPECT_EQ(table.recordCount(), 117);

    table.deleteRows({});
    table.moveRows({}, QStringLiteral("Space"));
    EXPECT_EQ(announced, 2) << "nothing to do reads nothing";
}

TEST_F(BulkRows, aRowThatCannotChangeLeavesEveryRowAsItWas)
{
    {
        // Another writer's rule refuses the last row of each change.
        SqliteDatabase other(CatalogSchema::tableFile(folder, QStringLiteral("Glimdeck")),
                             SqliteDatabase::Mode::ReadWriteExisting);
        other.exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON Glimdeck WHEN old.ID = 5"
                   " BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                   "CREATE TRIGGER refuse_update BEFORE UPDATE ON Glimdeck WHEN old.ID = 5"
                   " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    EXPECT_THROW(table.deleteRows({1, 2, 4, 5}), CatalogError);
    EXPECT_THROW(table.moveRows({1, 2, 4, 5}, QStringLiteral("Animals")), CatalogError);
    EXPECT_EQ(CatalogFile::rowCount(folder), 300);
    EXPECT_TRUE(CatalogFile::ids(folder, QStringLiteral("Animals")).empty());
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);

    table.deleteRows({1, 2});
    EXPECT_EQ(CatalogFile::rowCount(folder), 298);
}

} // namespace
