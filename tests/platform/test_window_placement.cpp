#include "WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase
{
    const char *what;
    QSize frame;
    QRect anchor;
    QPoint expected;
};

class FramePosition : public ::testing::TestWithParam<PlacementCase>
{
};

const QRect Screen(0, 0, 1024, 768);

TEST_P(FramePosition, isCentredOnTheAnchorAndInsideTheArea)
{
    const PlacementCase &c = GetParam();
    EXPECT_EQ(WindowPlacement::centredFramePosition(c.frame, c.anchor, Screen), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FramePosition,
    ::testing::Values(
        PlacementCase{"the main window on the screen", {688, 451}, Screen, {167, 158}},
        PlacementCase{"a dialog on the main window", {345, 291}, {167, 158, 688, 451}, {338, 238}},
        PlacementCase{"an anchor past the right and bottom edges", {345, 291}, {900, 700, 688, 451}, {679, 477}},
        PlacementCase{"an anchor past the left and top edges", {345, 291}, {-600, -400, 688, 451}, {0, 0}},
        PlacementCase{"a frame larger than the screen keeps its corner on it", {1200, 900}, Screen, {0, 0}},
        PlacementCase{"a frame of no size at all", {0, 0}, Screen, {511, 383}}));

TEST(FramePosition, staysInsideAnAreaThatDoesNotStartAtTheOrigin)
{
    const QRect area(1024, 30, 1280, 770); // a second screen below a panel
    const QPoint p = WindowPlacement::centredFramePosition({688, 451}, {1900, 700, 688, 451}, area);
    EXPECT_TRUE(area.contains(QRect(p, QSize(688, 451)))) << p.x() << "," << p.y();
}

} // namespace
