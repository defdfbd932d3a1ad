#include "ZoomMath.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Step = ZoomMath::Step;

struct StepCase
{
    Step step;
    const char *caption;
    QSize fromVga;   // 640 x 480
    QSize fromSmall; // 320 x 240
};

class EveryZoomStep : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(EveryZoomStep, scalesBothSidesAndTruncates)
{
    const StepCase c = GetParam();
    EXPECT_STREQ(ZoomMath::caption(c.step), c.caption);
    EXPECT_EQ(ZoomMath::zoomedSize(QSize(640, 480), c.step), c.fromVga);
    EXPECT_EQ(ZoomMath::zoomedSize(QSize(320, 240), c.step), c.fromSmall);
}

INSTANTIATE_TEST_SUITE_P(ZoomMath, EveryZoomStep,
                         ::testing::Values(StepCase{Step::pc10, "10%", {203, 152}, {101, 76}},  // / 3.14
                                           StepCase{Step::pc25, "25%", {320, 240}, {160, 120}}, // / 2
                                           StepCase{Step::pc50, "50%", {457, 342}, {228, 171}}, // / 1.4
                                           StepCase{Step::pc75, "75%", {556, 417}, {278, 208}}, // / 1.15
                                           StepCase{Step::pc100, "100%", {640, 480}, {320, 240}},
                                           StepCase{Step::pc125, "125%", {716, 537}, {358, 268}},  // x 1.12
                                           StepCase{Step::pc150, "150%", {785, 588}, {392, 294}},  // x 1.227
                                           StepCase{Step::pc200, "200%", {906, 680}, {453, 340}},  // x 1.417
                                           StepCase{Step::pc300, "300%", {1110, 832}, {555, 416}}, // x 1.735
                                           StepCase{Step::pc400, "400%", {1280, 960}, {640, 480}}));

TEST(ZoomMath, stepsRunFromSmallestToLargest)
{
    int previous = 0;
    for (int i = 0; i < ZoomMath::StepCount; ++i) {
        const int side = ZoomMath::scaledSide(1000, ZoomMath::stepAt(i));
        EXPECT_GT(side, previous) << ZoomMath::caption(ZoomMath::stepAt(i));
        previous = side;
    }
}

TEST(ZoomMath, exactDecimalResultsAreNotLostToRounding)
{
    // Mathematically whole results; single precision or a careless formula
    // (multiplying by 1 / 3.14, say) lands one below on some of them.
    EXPECT_EQ(ZoomMath::scaledSide(157, Step::pc10), 50);
    EXPECT_EQ(ZoomMath::scaledSide(115, Step::pc75), 100);
    EXPECT_EQ(ZoomMath::scaledSide(7, Step::pc50), 5);
    EXPECT_EQ(ZoomMath::scaledSide(25, Step::pc125), 28);
    EXPECT_EQ(ZoomMath::scaledSide(1000, Step::pc150), 1227);
    EXPECT_EQ(ZoomMath::scaledSide(1000, Step::pc200), 1417);
    EXPECT_EQ(ZoomMath::scaledSide(200, Step::pc300), 347);
}

TEST(ZoomMath, usesEightyBitPrecisionWhereTheMachineHasIt)
{
    if constexpr (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP() << "no 80-bit floating point on this machine";
    // At 80 bits 785 / 3.14 is just below 250 and truncates to 249; in plain
    // double precision it rounds up to 250. Pictures sized by the program on
    // Windows were computed at 80 bits.
    EXPECT_EQ(ZoomMath::scaledSide(785, Step::pc10), 249);
    EXPECT_EQ(ZoomMath::scaledSide(3000, Step::pc150), 3680);
}

TEST(ZoomMath, smallSidesNeverGoNegative)
{
    for (int i = 0; i < ZoomMath::StepCount; ++i) {
        EXPECT_EQ(ZoomMath::scaledSide(0, ZoomMath::stepAt(i)), 0);
        EXPECT_GE(ZoomMath::scaledSide(1, ZoomMath::stepAt(i)), 0);
    }
    EXPECT_EQ(ZoomMath::scaledSide(3, Step::pc10), 0);
}

const QSize Screen1024(1024, 768);

TEST(FitPictureToScreen, pictureThatFitsKeepsItsSizeAndTheWindowStays)
{
    const auto fit = ZoomMath::fitPictureToScreen(QSize(640, 480), 4.0 / 3.0, Screen1024);
    EXPECT_EQ(fit.area, QSize(640, 480));
    EXPECT_FALSE(fit.moveWindowToTopLeft);
}

TEST(FitPictureToScreen, vgaAtFourHundredPercentIsFittedToTheScreen)
{
    const auto fit =
        ZoomMath::fitPictureToScreen(ZoomMath::zoomedSize(QSize(640, 480), Step::pc400), 4.0 / 3.0, Screen1024);
    EXPECT_EQ(fit.area, QSize(901, 676));
    EXPECT_TRUE(fit.moveWindowToTopLeft);
}

TEST(FitPictureToScreen, tooHighAtHundredPercentShrinksToTheLowerMargin)
{
    const auto fit = ZoomMath::fitPictureToScreen(QSize(1000, 700), 1000.0 / 700.0, Screen1024);
    EXPECT_EQ(fit.area, QSize(967, 676));
    EXPECT_TRUE(fit.moveWindowToTopLeft);
}

TEST(FitPictureToScreen, theTwoHeightMarginsDiffer)
{
    // Up to screen height - 80 a picture is shown unscaled ...
    EXPECT_EQ(ZoomMath::fitPictureToScreen(QSize(900, 688), 900.0 / 688, Screen1024).area, QSize(900, 688));
    EXPECT_EQ(ZoomMath::fitPictureToScreen(QSize(1014, 600), 1014.0 / 600, Screen1024).area, QSize(1014, 600));
    // ... one pixel more and it is fitted below screen height - 92.
    const auto fit = ZoomMath::fitPictureToScreen(QSize(900, 689), 900.0 / 689, Screen1024);
    EXPECT_TRUE(fit.moveWindowToTopLeft);
    EXPECT_EQ(fit.area.height(), 676);
}

TEST(FitPictureToScreen, tallPictureIsFittedByHeightFirst)
{
    // 600 x 1200 (A = 0.5): fh = 676, fw = 600 - trunc(524 * 0.5) = 338.
    const auto fit = ZoomMath::fitPictureToScreen(QSize(600, 1200), 0.5, Screen1024);
    EXPECT_EQ(fit.area, QSize(338, 676));
    EXPECT_TRUE(fit.moveWindowToTopLeft);
}

TEST(FitPictureToScreen, tallPictureWithAWiderAreaIsLimitedByTheWidth)
{
    // The ratio is the area's, which may be from an earlier zoom. 1200 x 1300
    // with A = 0.25: fh = 676, fw = 1200 - trunc(624 * 0.25) = 1044 > 1014,
    // so width 1014 and height 676 - trunc(30 / 0.25) = 556.
    EXPECT_EQ(ZoomMath::fitPictureToScreen(QSize(1200, 1300), 0.25, Screen1024).area, QSize(1014, 556));
    // 2000 x 2100, A = 0.95: fw = 2000 - trunc(1424 * 0.95) = 648 fits.
    EXPECT_EQ(ZoomMath::fitPictureToScreen(QSize(2000, 2100), 0.95, Screen1024).area, QSize(648, 676));
}

TEST(FitPictureToScreen, ratioFarFromTheWantedShapeNeverGivesAnEmptyArea)
{
    // By the formula 2000 - trunc(1424 * 2) is negative.
    const auto fit = ZoomMath::fitPictureToScreen(QSize(2000, 2100), 2.0, Screen1024);
    EXPECT_EQ(fit.area, QSize(1, 676));
}

TEST(FitPictureToScreen, wideAndHighPictureIsLimitedByBothMargins)
{
    // 3000 x 2900, A = 3000 / 2900: fw = 1014, fh = 2900 - trunc(1986 / A) = 981 > 676,
    // so height 676 and width 1014 - trunc(305 * A) = 699.
    const auto fit = ZoomMath::fitPictureToScreen(QSize(3000, 2900), 3000.0 / 2900.0, Screen1024);
    EXPECT_EQ(fit.area, QSize(699, 676));
}

TEST(FitPictureToScreen, usesTheScreenItIsGiven)
{
    const auto fit = ZoomMath::fitPictureToScreen(QSize(1280, 960), 4.0 / 3.0, QSize(1920, 1080));
    EXPECT_EQ(fit.area, QSize(1280, 960));
    EXPECT_FALSE(fit.moveWindowToTopLeft);
}

TEST(FitPictureToScreen, tinyScreenOrBadRatioGivesAUsableArea)
{
    const auto tiny = ZoomMath::fitPictureToScreen(QSize(640, 480), 4.0 / 3.0, QSize(50, 60));
    EXPECT_GE(tiny.area.width(), 1);
    EXPECT_GE(tiny.area.height(), 1);
    // A zero ratio would divide by zero; the wanted size's own shape is used.
    const auto zero = ZoomMath::fitPictureToScreen(QSize(1280, 960), 0.0, Screen1024);
    EXPECT_EQ(zero.area, QSize(901, 676));
}

struct SizeRuleCase
{
    QSize area;
    QSize window;
};

class SizeRule : public ::testing::TestWithParam<SizeRuleCase>
{
};

TEST_P(SizeRule, windowFollowsThePictureArea)
{
    const QSize frame(8, 50); // frame plus menu bar, as the window system reports it
    EXPECT_EQ(ZoomMath::windowSizeForArea(GetParam().area, frame), GetParam().window);
}

INSTANTIATE_TEST_SUITE_P(ZoomMath, SizeRule,
                         ::testing::Values(SizeRuleCase{{640, 480}, {648, 547}}, SizeRuleCase{{200, 100}, {250, 200}},
                                           SizeRuleCase{{240, 138}, {248, 205}}, SizeRuleCase{{239, 137}, {250, 200}},
                                           SizeRuleCase{{101, 76}, {250, 200}}, SizeRuleCase{{300, 100}, {308, 200}},
                                           SizeRuleCase{{100, 300}, {250, 367}}));

TEST(ZoomMath, vgaPictureGetsAClientAreaOf640By497WithTheTopAtOne)
{
    const QSize frame(8, 50);
    const QSize client = ZoomMath::clientSizeForArea(QSize(640, 480), frame);
    EXPECT_EQ(client, QSize(640, 497));
    EXPECT_EQ(ZoomMath::centredAreaPosition(QPoint(0, 0), QSize(640, 480), client), QPoint(0, 1));
}

TEST(ZoomMath, smallPictureIsCentredInTheSmallestWindow)
{
    const QSize frame(8, 50);
    const QSize client = ZoomMath::clientSizeForArea(QSize(200, 100), frame);
    EXPECT_EQ(client, QSize(242, 150));
    // left 21 = (242 - 200) / 2, top 17 = (150 - 15 - 100) / 2 truncated
    EXPECT_EQ(ZoomMath::centredAreaPosition(QPoint(0, 0), QSize(200, 100), client), QPoint(21, 17));
    const QSize tenPercent = ZoomMath::zoomedSize(QSize(320, 240), Step::pc10);
    const QSize smallClient = ZoomMath::clientSizeForArea(tenPercent, frame);
    EXPECT_EQ(ZoomMath::centredAreaPosition(QPoint(0, 0), tenPercent, smallClient), QPoint(70, 29));
}

TEST(ZoomMath, centringLeavesAnAreaThatFillsTheClientAlone)
{
    EXPECT_EQ(ZoomMath::centredAreaPosition(QPoint(0, 0), QSize(300, 300), QSize(300, 300)), QPoint(0, 0));
    EXPECT_EQ(ZoomMath::centredAreaPosition(QPoint(5, 7), QSize(300, 300), QSize(280, 290)), QPoint(5, 7));
}

} // namespace
