#include "CatalogCommandRules.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace CatalogCommandRules;

TEST(CatalogCommandRules, aCommandWithoutACurrentRowNeverAsksAndTheFlagDecidesOtherwise)
{
    const struct
    {
        bool askFlag;
        bool hasCurrentRow;
        Confirmation expected;
    } cases[] = {
        {true, true, Confirmation::Ask},
        {false, true, Confirmation::Proceed},
        {true, false, Confirmation::Refuse},
        {false, false, Confirmation::Refuse},
    };
    for (const auto &c : cases)
        EXPECT_EQ(confirmation(c.askFlag, c.hasCurrentRow), c.expected) << c.askFlag << ' ' << c.hasCurrentRow;
}

TEST(CatalogCommandRules, addingToFavoritesShowsTheFavoritesViewAndRemovingKeepsTheView)
{
    EXPECT_EQ(favoritesFlag(FavoritesChange::Add), QStringLiteral("True"));
    EXPECT_EQ(favoritesFlag(FavoritesChange::Remove), QStringLiteral("False"));
    ASSERT_EQ(viewAfter(FavoritesChange::Add), std::optional<std::size_t>(FavoritesView));
    EXPECT_STREQ(Categories::All[FavoritesView].caption, "Favorites");
    EXPECT_EQ(viewAfter(FavoritesChange::Remove), std::nullopt);
}

TEST(CatalogCommandRules, aMoveFromTheCheckWindowStoresTheMoveDialogsSpelling)
{
    const std::pair<const char *, const char *> cases[] = {
        {"User Cams", "User cams"}, // the one caption the move dialog spells otherwise
        {"World", "World"},
        {"Animals", "Animals"},
        {"user cams", "user cams"}, // not a caption the check window offers: stored as given
        {"", ""},
    };
    for (const auto &[caption, stored] : cases)
        EXPECT_EQ(storedCategoryForMove(QString::fromUtf8(caption)), QString::fromUtf8(stored)) << caption;
}

TEST(CatalogCommandRules, aCamletAskedForIsShownInTheViewThatListsItsStoredCategory)
{
    const std::pair<const char *, std::size_t> cases[] = {
        {"World", 0},
        {"animals", 1},
        {"PEOPLE", 2},
        {"Space", 3},
        {"Weather", 4},
        {"User Cams", 5},
        {"User cams", 5},
        {"Favorites", FavoritesView},
        {"", FavoritesView},
        {"World ", FavoritesView},
        {"Wörld", FavoritesView},
    };
    for (const auto &[stored, view] : cases)
        EXPECT_EQ(viewShowing(QString::fromUtf8(stored)), view) << stored;
}

TEST(CatalogCommandRules, theRememberedViewIsFoundByItsKeyWithCase)
{
    const std::pair<const char *, std::optional<std::size_t>> cases[] = {
        {"World", 0},
        {"Animals", 1},
        {"People", 2},
        {"Space", 3},
        {"Weather", 4},
        {"User", 5},
        {"Favourite", 6},
        {"world", std::nullopt},
        {"User Cams", std::nullopt},
        {"Favorites", std::nullopt},
        {"", std::nullopt},
        {"World ", std::nullopt},
    };
    for (const auto &[key, view] : cases)
        EXPECT_EQ(rememberedView(QString::fromUtf8(key)), view) << key;
}

TEST(CatalogCommandRules, aNewViewStartsOnItsFirstRowAndTheViewOnShowKeepsItsRow)
{
    const struct
    {
        int shown;
        std::size_t chosen;
        bool catalogOpen;
        bool keepCurrentRow;
        bool firstRowOnReload;
    } cases[] = {
        {-1, 0, true, false, true},   // the first view of the run
        {0, 1, true, false, true},    // another view
        {6, 6, true, true, false},    // the view on show again
        {2, 2, false, true, false},   // the same, on a catalogue that could not be opened
        {-1, 3, false, false, false}, // nothing to read: no row to pick either
    };
    for (const auto &c : cases) {
        const ViewChoice choice = chooseView(c.shown, c.chosen, c.catalogOpen);
        EXPECT_EQ(choice.newView, !c.keepCurrentRow) << c.shown << "->" << c.chosen;
        EXPECT_EQ(choice.keepCurrentRow, c.keepCurrentRow) << c.shown << "->" << c.chosen;
        EXPECT_EQ(choice.firstRowOnReload, c.firstRowOnReload) << c.shown << "->" << c.chosen;
    }
}

TEST(CatalogCommandRules, theCheckAndExportStartOnTheCaptionOfTheViewOnShow)
{
    const std::pair<int, const char *> cases[] = {
        {-1, ""}, {0, "World"}, {5, "User Cams"}, {6, "Favorites"}, {7, ""},
    };
    for (const auto &[view, caption] : cases)
        EXPECT_EQ(captionOf(view), QString::fromUtf8(caption)) << view;
}

} // namespace
