#include "Categories.h"
#include "MoveRules.h"

#include <gtest/gtest.h>

namespace {

TEST(MoveRules, offersTheSixCategoriesWithUserCamsInSmallC)
{
    ASSERT_EQ(MoveRules::Entries.size(), 6u);
    const char *expected[] = {"World", "Animals", "People", "Space", "Weather", "User cams"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_STREQ(MoveRules::Entries[i], expected[i]);
}

struct Shown
{
    const char *stored;
    int entry;
};

class MoveRulesShown : public ::testing::TestWithParam<Shown>
{
};

TEST_P(MoveRulesShown, storedCategoryPicksItsEntryWithoutCase)
{
    EXPECT_EQ(MoveRules::entryForCategory(QString::fromUtf8(GetParam().stored)), GetParam().entry) << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveRulesShown,
                         ::testing::Values(Shown{"World", 0}, Shown{"world", 0}, Shown{"ANIMALS", 1},
                                           Shown{"People", 2}, Shown{"Space", 3}, Shown{"weather", 4},
                                           Shown{"User Cams", 5}, Shown{"User cams", 5}, Shown{"USER CAMS", 5},
                                           Shown{"Favorites", -1}, Shown{"", -1}, Shown{"User", -1},
                                           Shown{"World ", -1}, Shown{"\u017Fpace", -1}));

TEST(MoveRules, okStoresTheEntryOrKeepsTheOldCategoryWithoutOne)
{
    EXPECT_EQ(MoveRules::categoryToStore(1, QStringLiteral("Favorites")), QStringLiteral("Animals"));
    EXPECT_EQ(MoveRules::categoryToStore(5, QStringLiteral("User Cams")), QStringLiteral("User cams"));
    EXPECT_EQ(MoveRules::categoryToStore(-1, QStringLiteral("Favorites")), QStringLiteral("Favorites"));
    EXPECT_EQ(MoveRules::categoryToStore(-1, QString()), QString());
    EXPECT_EQ(MoveRules::categoryToStore(6, QStringLiteral("Space")), QStringLiteral("Space"));
}

struct Selected
{
    const char *stored;
    const char *rememberedKey; // of the view that follows; nullptr for none
};

class MoveRulesSelection : public ::testing::TestWithParam<Selected>
{
};

TEST_P(MoveRulesSelection, theViewThatFollowsIsTheOneThatListsTheRow)
{
    const auto selection = MoveRules::selectionFor(QString::fromUtf8(GetParam().stored));
    if (!GetParam().rememberedKey) {
        EXPECT_FALSE(selection.has_value()) << GetParam().stored;
        return;
    }
    ASSERT_TRUE(selection.has_value()) << GetParam().stored;
    EXPECT_STREQ(Categories::All.at(*selection).rememberedKey, GetParam().rememberedKey);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveRulesSelection,
                         ::testing::Values(Selected{"World", "World"}, Selected{"Animals", "Animals"},
                                           Selected{"People", "People"}, Selected{"Space", "Space"},
                                           Selected{"Weather", "Weather"}, Selected{"User cams", "User"},
                                           Selected{"User Cams", "User"}, Selected{"world", "World"},
                                           Selected{"Favorites", nullptr}, Selected{"", nullptr},
                                           Selected{"\u017Fpace", nullptr}));

} // namespace
