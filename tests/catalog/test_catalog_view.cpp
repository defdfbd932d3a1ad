#include "CatalogView.h"

#include <gtest/gtest.h>

namespace {

TEST(CatalogView, theCurrentRowStaysOrLandsNearWhereItWas)
{
    const std::vector<qint64> ids{3, 5, 8, 13};
    const struct
    {
        qint64 keepId;
        int keepPos;
        int position;
        qint64 current;
    } cases[] = {
        {8, 0, 2, 8},   // still there: wherever it is now
        {13, 0, 3, 13}, // the last row
        {7, 1, 1, 5},   // gone: the position it had
        {7, 9, 3, 13},  // gone from the end: the last row
        {-1, 0, 0, 3},  // a new view: its first row
        {-1, -4, 0, 3}, // never before the first
        {99, 2, 2, 8},  // an ID past the last one
    };
    for (const auto &c : cases) {
        CatalogView view;
        view.expect(c.keepId, c.keepPos);
        EXPECT_TRUE(view.isPending());
        view.settle(ids);
        EXPECT_FALSE(view.isPending());
        EXPECT_EQ(view.position(), c.position) << c.keepId << " " << c.keepPos;
        EXPECT_EQ(view.currentId(), c.current) << c.keepId << " " << c.keepPos;
    }
}

TEST(CatalogView, anEmptyViewHasNoCurrentRow)
{
    CatalogView view;
    view.settle({}, 5, 0);
    EXPECT_EQ(view.position(), -1);
    EXPECT_EQ(view.currentId(), -1);
    view.settle({4, 6}, 6, 0);
    EXPECT_EQ(view.currentId(), 6);
    EXPECT_EQ(view.indexOf(4), 0);
    EXPECT_EQ(view.indexOf(5), -1);
    view.setPosition(7); // out of the view: no current row, no fault
    EXPECT_EQ(view.currentId(), -1);
    view.clear();
    EXPECT_TRUE(view.ids().empty());
    EXPECT_FALSE(view.isPending());
    EXPECT_EQ(view.currentId(), -1);
}

} // namespace
