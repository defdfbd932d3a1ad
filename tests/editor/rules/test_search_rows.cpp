// The catalogue's own search must find exactly what a walk over every row,
// testing each with the search rules, finds, in the same order.
#include "CatalogFixture.h"
#include "CatalogSchema.h"
#include "CatalogSearch.h"
#include "CatalogTable.h"
#include "SearchRules.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Hit
{
    qint64 id;
    QString name;
    QString category;
    bool operator==(const Hit &) const = default;
};

void PrintTo(const Hit &hit, std::ostream *os)
{
    *os << hit.id << ":" << hit.name.toStdString() << "/" << hit.category.toStdString();
}

class SearchRows : public ::testing::TestWithParam<std::pair<const char *, const char *>>
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        const QString folder = dir->filePath(QStringLiteral("Data"));
        const auto u = [](const char *s) { return QString::fromUtf8(s); };
        makeCatalog(folder, {
                                {u("Harbour Cam"), u("World")},
                                {u("CAMERA one"), u("Space"), true},
                                {u("webcam"), u("world")},
                                {u("Café"), u("Animals")},
                                {u("CAFÉ"), u("Animals"), true},
                                {u("Straße"), u("People")},
                                {u("Desk"), u("User Cams")},
                                {u("Garden"), u("User cams"), true},
                                {u("Odd one"), u("Favorites"), true},
                                {u("50% _off_"), u("Weather")},
                                {u("x'); DROP TABLE Glimdeck; --"), u("World")},
                                {u("ıi İI"), u("")},
                            });
        // Rows as a foreign tool might leave them: no name, no category, the
        // flag as text or missing.
        SqliteDatabase db(CatalogSchema::tableFile(folder, QStringLiteral("Glimdeck")),
                          SqliteDatabase::Mode::ReadWriteExisting);
        db.exec("INSERT INTO Glimdeck (Name, Category, Favorites) VALUES (NULL, NULL, NULL)");
        db.exec("INSERT INTO Glimdeck (Name, Category, Favorites) VALUES ('text flag cam', 'World', 'true')");
        db.exec("INSERT INTO Glimdeck (Name, Category, Favorites) VALUES ('text no flag cam', 'World', 'False')");
        SqliteStatement longName(db, "INSERT INTO Glimdeck (Name, Category) VALUES (?1, 'Space')");
        longName.bind(1, longText() + QStringLiteral("_tail"));
        longName.step();
        table = new CatalogTable;
        table->open(folder, QStringLiteral("Glimdeck"));
        // The search looks past the main window's view.
        table->setFilterCaseInsensitive(true);
        table->setFilter(QStringLiteral("Category"), QStringLiteral("Weather"));
        table->setFiltered(true);
    }
    static void TearDownTestSuite()
    {
        delete table;
        delete dir;
    }

    // Longer than any pattern SQLite's LIKE accepts.
    static QString longText() { return QString(30000, u'é') + QStringLiteral("%x"); }

    static std::vector<Hit> walk(const QString &typed, const QString &scopeEntry)
    {
        const QString capitals = CatalogSearch::capitals(typed);
        const SearchRules::Scope scope = SearchRules::scopeFor(scopeEntry);
        CatalogTable whole;
        whole.open(dir->filePath(QStringLiteral("Data")), QStringLiteral("Glimdeck"));
        std::vector<Hit> hits;
        for (const CamletListRow &row : whole.listRows()) {
            EXPECT_TRUE(whole.moveToId(row.id));
            const QString name = whole.fieldAsString(QStringLiteral("Name"));
            const QString category = whole.fieldAsString(QStringLiteral("Category"));
            if (SearchRules::isHit(capitals, name, category, whole.fieldAsBoolean(QStringLiteral("Favorites")), scope))
                hits.push_back({whole.currentId(), name, category});
        }
        return hits;
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline CatalogTable *table = nullptr;
};

TEST_P(SearchRows, findsWhatTheWalkFinds)
{
    const QString typed = QString::fromUtf8(GetParam().first);
    const QString scopeEntry = QString::fromUtf8(GetParam().second);
    const SearchRules::Scope scope = SearchRules::scopeFor(scopeEntry);
    std::vector<Hit> found;
    for (const auto &hit : table->searchRows(CatalogSearch::capitals(typed), scope.category, scope.favoritesOnly))
        found.push_back({hit.id, hit.name, hit.category});
    EXPECT_EQ(found, walk(typed, scopeEntry)) << GetParam().first << " in " << GetParam().second;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchRows,
    ::testing::Values(std::pair{"cam", "All categories"}, std::pair{"CAM", "World"}, std::pair{"Cam", "Favorites"},
                      std::pair{"é", "All categories"}, std::pair{"É", "All categories"}, std::pair{"caf", "Animals"},
                      std::pair{"ss", "All categories"}, std::pair{"d", "User Cams"}, std::pair{"e", "Favorites"},
                      std::pair{"%", "All categories"}, std::pair{"_", "All categories"}, std::pair{"'", "World"},
                      std::pair{"i", "All categories"}, std::pair{"ı", "All categories"}, std::pair{"o", "People"},
                      std::pair{"a", "Weather"}, std::pair{"nothing here", "Space"}));

TEST_F(SearchRows, textsOfAnyLengthAreSearched)
{
    for (const QString &typed :
         {longText(), longText().toUpper(), longText() + QStringLiteral("_t"), longText() + QStringLiteral("_T")}) {
        std::vector<Hit> found;
        // The table folds a-z itself, on this path as on the short one.
        for (const auto &hit : table->searchRows(typed, std::nullopt, false))
            found.push_back({hit.id, hit.name, hit.category});
        EXPECT_EQ(found, walk(typed, QStringLiteral("All categories")));
    }
    EXPECT_EQ(walk(longText(), QStringLiteral("All categories")).size(), 1u);
}

TEST_F(SearchRows, walkFindsSomethingForMostCasesSoTheComparisonMeansSomething)
{
    EXPECT_EQ(walk(QStringLiteral("cam"), QStringLiteral("All categories")).size(), 5u);
    EXPECT_EQ(walk(QStringLiteral("cam"), QStringLiteral("Favorites")).size(), 2u);
    EXPECT_EQ(walk(QStringLiteral("d"), QStringLiteral("User Cams")).size(), 1u);
}

} // namespace
