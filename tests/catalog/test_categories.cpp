#include "CatalogFixture.h"
#include "CatalogTable.h"
#include "Categories.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

std::optional<std::size_t> view(const char *rememberedKey)
{
    for (std::size_t i = 0; i < Categories::All.size(); ++i) {
        if (QLatin1String(Categories::All[i].rememberedKey) == QLatin1String(rememberedKey))
            return i;
    }
    ADD_FAILURE() << "no view " << rememberedKey;
    return std::nullopt;
}

struct Listing
{
    const char *stored;
    const char *rememberedKey; // of the view that lists the row; nullptr for none
};

// Stored texts as the editor, the move dialog, imports and old catalogues
// leave them, and texts that a Unicode case rule would take for a category.
const Listing Listings[] = {
    {"World", "World"},
    {"WORLD", "World"},
    {"world", "World"},
    {"Animals", "Animals"},
    {"people", "People"},
    {"Space", "Space"},
    {"wEATHER", "Weather"},
    {"User Cams", "User"},
    {"User cams", "User"},
    {"USER CAMS", "User"},
    {"user cams", "User"},
    {"Favorites", nullptr}, // a flag, not a category
    {"True", nullptr},
    {"User", nullptr}, // the remembered key is no category
    {"", nullptr},
    {"World ", nullptr},
    {" World", nullptr},
    {"UserCams", nullptr},
    {"\u017Fpace", nullptr},     // long s: Unicode folds it to s, SQLite does not
    {"User Cam\u017F", nullptr}, // the same at the end
    {"Anİmals", nullptr},        // dotted capital I
    {"AnImals", "Animals"},
    {"Anımals", nullptr}, // dotless small i
    {"Ｗorld", nullptr},  // fullwidth W
};

class CategoriesListing : public ::testing::TestWithParam<Listing>
{
};

TEST_P(CategoriesListing, aStoredCategoryIsListedByTheViewWhoseFilterMatchesIt)
{
    const Listing &c = GetParam();
    const auto listing = Categories::viewListing(u(c.stored));
    if (!c.rememberedKey)
        EXPECT_FALSE(listing.has_value()) << c.stored;
    else
        EXPECT_EQ(listing, view(c.rememberedKey)) << c.stored;
}

INSTANTIATE_TEST_SUITE_P(Cases, CategoriesListing, ::testing::ValuesIn(Listings));

// The rule against the catalogue's own filter: every row of every category
// view as the main window sets it, and no other row.
TEST(Categories, theRuleAgreesWithTheFilterOfEveryView)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Data"));
    QList<FixtureCamlet> camlets;
    for (const Listing &c : Listings)
        camlets.append({u(c.stored) + QStringLiteral(" cam"), u(c.stored), true});
    makeCatalog(folder, camlets);
    CatalogTable table;
    table.open(folder, QStringLiteral("Glimdeck"));

    std::map<qint64, std::optional<std::size_t>> listedBy;
    for (std::size_t i = 0; i < Categories::All.size(); ++i) {
        const Categories::Category &category = Categories::All[i];
        if (QLatin1String(category.filterField) != QLatin1String("Category"))
            continue;
        table.setFilterCaseInsensitive(true);
        table.setFilter(QString::fromLatin1(category.filterField), QString::fromLatin1(category.filterValue));
        table.setFiltered(true);
        for (const CamletListRow &row : table.listRows()) {
            EXPECT_FALSE(listedBy.count(row.id)) << row.name.toStdString() << " is listed twice";
            listedBy[row.id] = i;
        }
    }
    table.setFiltered(false);
    int rows = 0;
    for (const CamletListRow &row : table.listRows()) {
        ++rows;
        const QString stored = row.name.chopped(4);
        const auto it = listedBy.find(row.id);
        const std::optional<std::size_t> filtered = it == listedBy.end() ? std::nullopt : it->second;
        EXPECT_EQ(Categories::viewListing(stored), filtered) << stored.toStdString();
    }
    EXPECT_EQ(rows, int(std::size(Listings)));
}

TEST(Categories, aCaptionNamesItsCategoryWithLetterCaseAsTheFilterTakesIt)
{
    const struct
    {
        const char *caption;
        const char *found; // caption of the category; nullptr for none
    } cases[] = {
        {"User Cams", "User Cams"}, {"user cams", "User Cams"}, {"FAVORITES", "Favorites"}, {"weather", "Weather"},
        {"User", nullptr}, // a remembered key, not a caption
        {"User cams ", nullptr},    {"\u017Fpace", nullptr},    {"Favourites", nullptr},    {"", nullptr},
    };
    for (const auto &c : cases) {
        const Categories::Category *found = Categories::byCaption(u(c.caption));
        if (!c.found) {
            EXPECT_EQ(found, nullptr) << c.caption;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.caption;
        EXPECT_STREQ(found->caption, c.found);
    }
}

} // namespace
