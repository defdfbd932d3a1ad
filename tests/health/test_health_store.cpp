#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "HealthStore.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QVariantList camlet(const QString &name)
{
    return {name,
            QStringLiteral("http://127.0.0.1/") + name + QStringLiteral(".jpg"),
            QString(),
            qint64(30),
            QStringLiteral("World"),
            QString(),
            QString(),
            false,
            QString(),
            QString(),
            qint64(0),
            QString(),
            QString(),
            false,
            false,
            false,
            qint64(0)};
}

// A catalogue of three camlets with a check result for each, and a second
// connection to its file for what another program does to it.
class HealthStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CatalogSchema::create(dir.path(), CatalogSchema::catalogTableName());
        table.open(dir.path(), CatalogSchema::catalogTableName());
        table.insertRows({camlet(QStringLiteral("A")), camlet(QStringLiteral("B")), camlet(QStringLiteral("C"))});
        table.setFiltered(false);
        for (const CamletHealth::Camlet &camlet : HealthStore(dir.path()).camlets())
            ids.push_back(camlet.id);
        ASSERT_EQ(ids.size(), 3u);
    }
    void checkAll()
    {
        HealthStore store(dir.path());
        std::vector<CamletHealth::Result> results;
        for (const qint64 id : ids) {
            CamletHealth::Result r;
            r.camlet.id = id;
            r.status = CamletHealth::Status::Ok;
            r.checkedAt = QDateTime::currentDateTime();
            results.push_back(r);
        }
        store.save(results);
    }
    SqliteDatabase other() const
    {
        return SqliteDatabase(CatalogSchema::tableFile(dir.path(), CatalogSchema::catalogTableName()),
                              SqliteDatabase::Mode::ReadWriteExisting);
    }
    int storedResults() const
    {
        SqliteDatabase db = other();
        SqliteStatement q(db, "SELECT COUNT(*) FROM \"CamletHealth\"");
        return q.step() ? int(q.integer(0)) : -1;
    }

    QTemporaryDir dir;
    CatalogTable table;
    std::vector<qint64> ids;
};

TEST_F(HealthStoreTest, camletsAreDeletedAfterAnotherProgramDroppedTheResultsTable)
{
    checkAll();
    other().exec("DROP TABLE \"CamletHealth\"");
    EXPECT_NO_THROW(table.deleteRows({ids[0]}));
    EXPECT_TRUE(HealthStore::resultsIn(dir.path()).empty());
    // The next check makes the table again and keeps its results.
    checkAll();
    EXPECT_EQ(HealthStore::resultsIn(dir.path()).size(), 2u);
}

// What versions before this one left in a catalogue: a trigger that deletes
// a camlet's result with it, and fails every delete once the table is gone.
TEST_F(HealthStoreTest, theOldTriggerGoesAtTheNextStartSoDeletesWorkAgain)
{
    checkAll();
    {
        SqliteDatabase db = other();
        db.exec("CREATE TRIGGER \"CamletHealthGoesWithCamlet\" AFTER DELETE ON \"Glimdeck\""
                " BEGIN DELETE FROM \"CamletHealth\" WHERE \"CamletID\" = old.\"ID\"; END;");
        db.exec("DROP TABLE \"CamletHealth\"");
    }
    EXPECT_ANY_THROW(table.deleteRows({ids[0]})) << "the old catalogue did not fail as it did";
    // The main window reads the results as it starts.
    EXPECT_TRUE(HealthStore::resultsIn(dir.path()).empty());
    EXPECT_NO_THROW(table.deleteRows({ids[0]}));
    EXPECT_EQ(table.recordCount(), 2);
}

TEST_F(HealthStoreTest, aDeletedCamletsResultIsNeverShownAndGoesAtTheNextCheck)
{
    checkAll();
    table.deleteRows({ids[1]});
    const auto results = HealthStore::resultsIn(dir.path());
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(results.count(ids[1]), 0u);
    EXPECT_EQ(storedResults(), 3);
    HealthStore store(dir.path());
    EXPECT_EQ(storedResults(), 2);
    EXPECT_EQ(store.results().count(ids[1]), 0u);
}

} // namespace
