#include "CatalogSearch.h"
#include "Categories.h"
#include "SearchRules.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(SearchRules, scopesAskForACategoryWithCaseOrForTheFlag)
{
    const auto all = SearchRules::scopeFor(u("All categories"));
    EXPECT_FALSE(all.category.has_value());
    EXPECT_FALSE(all.favoritesOnly);
    const auto favorites = SearchRules::scopeFor(u("Favorites"));
    EXPECT_FALSE(favorites.category.has_value());
    EXPECT_TRUE(favorites.favoritesOnly);
    const auto user = SearchRules::scopeFor(u("User Cams"));
    EXPECT_EQ(user.category, u("User Cams"));
    EXPECT_FALSE(user.favoritesOnly);
}

struct HitCase
{
    const char *searchFor; // as typed
    const char *scope;
    const char *name;
    const char *category;
    bool favorites;
    bool hit;
};

class SearchRulesHit : public ::testing::TestWithParam<HitCase>
{
};

TEST_P(SearchRulesHit, rowIsAHitExactlyWhenNameAndScopeAgree)
{
    const HitCase &c = GetParam();
    EXPECT_EQ(SearchRules::isHit(CatalogSearch::capitals(u(c.searchFor)), u(c.name), u(c.category), c.favorites,
                                 SearchRules::scopeFor(u(c.scope))),
              c.hit)
        << c.searchFor << " in " << c.scope << " / " << c.name << " (" << c.category << ")";
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchRulesHit,
                         ::testing::Values(
                             // names: a plain substring test with a-z folded on both sides
                             HitCase{"cam", "All categories", "Harbour Cam", "World", false, true},
                             HitCase{"CaM", "All categories", "CAMERA one", "Space", false, true},
                             HitCase{"cam", "All categories", "webcam", "Space", false, true},
                             HitCase{"cam", "All categories", "Harbour", "World", false, false},
                             HitCase{"é", "All categories", "CAFÉ", "World", false, false},
                             HitCase{"É", "All categories", "café", "World", false, false},
                             HitCase{"é", "All categories", "café", "World", false, true},
                             HitCase{"straße", "All categories", "STRASSE", "World", false, false},
                             HitCase{"a b", "All categories", "A B", "World", false, true},
                             // scopes
                             HitCase{"o", "World", "Otters", "World", false, true},
                             HitCase{"o", "World", "Otters", "world", false, false},
                             HitCase{"o", "Animals", "Otters", "World", true, false},
                             HitCase{"d", "User Cams", "Desk", "User Cams", false, true},
                             HitCase{"d", "User Cams", "Garden", "User cams", false, false},
                             HitCase{"o", "Favorites", "Otters", "Animals", true, true},
                             HitCase{"o", "Favorites", "Odd one", "Favorites", false, false},
                             HitCase{"o", "Favorites", "Odd one", "Favorites", true, true},
                             HitCase{"o", "All categories", "Odd one", "", false, true}));

struct OpenCase
{
    const char *category;
    const char *rememberedKey; // nullptr: the result opens nothing
};

class SearchRulesOpen : public ::testing::TestWithParam<OpenCase>
{
};

TEST_P(SearchRulesOpen, doubleClickedResultOpensItsView)
{
    const auto selection = SearchRules::selectionForResult(u(GetParam().category));
    if (!GetParam().rememberedKey) {
        EXPECT_FALSE(selection.has_value()) << GetParam().category;
        return;
    }
    ASSERT_TRUE(selection.has_value()) << GetParam().category;
    EXPECT_STREQ(Categories::All.at(*selection).rememberedKey, GetParam().rememberedKey);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchRulesOpen,
                         ::testing::Values(OpenCase{"World", "World"}, OpenCase{"Animals", "Animals"},
                                           OpenCase{"People", "People"}, OpenCase{"Space", "Space"},
                                           OpenCase{"Weather", "Weather"}, OpenCase{"User cams", "User"},
                                           OpenCase{"User Cams", "User"}, OpenCase{"USER CAMS", "User"},
                                           OpenCase{"space", "Space"}, OpenCase{"Favorites", nullptr},
                                           OpenCase{"", nullptr}, OpenCase{"\u017Fpace", nullptr}));

TEST(SearchRules, textsCompareWithTheLettersAToZTakenAsEqual)
{
    EXPECT_EQ(SearchRules::compareTexts(u("harbour"), u("HARBOUR")), 0);
    EXPECT_LT(SearchRules::compareTexts(u("animals"), u("World")), 0);
    EXPECT_GT(SearchRules::compareTexts(u("world"), u("Animals")), 0);
    EXPECT_LT(SearchRules::compareTexts(u("Cam"), u("cam2")), 0);
    EXPECT_NE(SearchRules::compareTexts(u("é"), u("É")), 0);
    // '_' lies between the capitals and the small letters; after folding it sorts after every letter
    EXPECT_LT(SearchRules::compareTexts(u("zebra"), u("_under")), 0);
}

TEST(SearchRules, countLineNamesTheNumberOrSaysNothingWasFound)
{
    EXPECT_EQ(SearchRules::countText(0), u("No records found"));
    EXPECT_EQ(SearchRules::countText(1), u("Found 1 records"));
    EXPECT_EQ(SearchRules::countText(12345), u("Found 12345 records"));
}

} // namespace
