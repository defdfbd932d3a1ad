#include "RefreshRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct IntervalCase
{
    qint64 stored;
    qint32 seconds;
};

class Interval : public testing::TestWithParam<IntervalCase>
{
};

TEST_P(Interval, outOfRangeCountsAsNoIntervalLikeZero)
{
    EXPECT_EQ(RefreshRules::updateSeconds(GetParam().stored), GetParam().seconds) << GetParam().stored;
    // The same value as the catalogue hands it over.
    EXPECT_EQ(RefreshRules::updateSeconds(QVariant(GetParam().stored)), GetParam().seconds) << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(RefreshRules, Interval,
                         testing::Values(IntervalCase{0, 15}, IntervalCase{1, 1}, IntervalCase{15, 15},
                                         IntervalCase{86400, 86400}, IntervalCase{2147483647, 2147483647},
                                         IntervalCase{2147483648, 15}, IntervalCase{-5, 15}, IntervalCase{-1, 15},
                                         IntervalCase{std::numeric_limits<qint64>::max(), 15},
                                         IntervalCase{std::numeric_limits<qint64>::min(), 15},
                                         IntervalCase{4294967311, 15}));

TEST(RefreshRules, catalogueValuesOfOtherTypes)
{
    using R = RefreshRules;
    EXPECT_EQ(R::updateSeconds(QVariant()), 15);
    EXPECT_EQ(R::updateSeconds(QVariant(QString())), 15);
    EXPECT_EQ(R::updateSeconds(QVariant(QStringLiteral("30"))), 30);
    EXPECT_EQ(R::updateSeconds(QVariant(QStringLiteral("2147483648"))), 15);
    EXPECT_EQ(R::updateSeconds(QVariant(QStringLiteral("99999999999999999999"))), std::nullopt);
    EXPECT_EQ(R::updateSeconds(QVariant(QStringLiteral("soon"))), std::nullopt);
    EXPECT_EQ(R::updateSeconds(QVariant(20.7)), 20);
    for (double huge : {1e30, -1e30, 2147483648.0, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN(), 0.5})
        EXPECT_EQ(R::updateSeconds(QVariant(huge)), 15) << huge;
}

TEST(RefreshRules, theWaitDoublesFromTwoSecondsUpToItsCap)
{
    constexpr int Int = std::numeric_limits<int>::max();
    const struct
    {
        int maxSeconds, failures, seconds;
    } cases[] = {
        // a viewer: up to five minutes
        {RefreshRules::ViewerMaxRetrySeconds, 1, 2},
        {300, 2, 4},
        {300, 8, 256},
        {300, 9, 300},
        {300, 11, 300},
        {300, Int, 300},
        {300, 0, 2},
        {300, -1, 2},
        // a wall tile: up to a minute
        {60, 1, 2},
        {60, 5, 32},
        {60, 6, 60},
        {60, 7, 60},
        {60, 40, 60},
        {60, Int, 60},
        // caps that are no power of two, or beyond any wait the doubling reaches
        {45, 6, 45},
        {1, 1, 1},
        {Int, 30, 1 << 30},
        {Int, 31, 1 << 30},
        {Int, Int, 1 << 30},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RefreshRules::retryDelaySeconds(c.failures, c.maxSeconds), c.seconds)
            << c.failures << " failures, cap " << c.maxSeconds;
}

struct AgeCase
{
    RefreshRules::Picture picture;
    qint64 seconds;
    const char *text;
};

class Age : public testing::TestWithParam<AgeCase>
{
};

TEST_P(Age, saysWhatThePictureIsAndHowOld)
{
    EXPECT_EQ(RefreshRules::ageText(GetParam().picture, GetParam().seconds), QString::fromLatin1(GetParam().text));
}

using P = RefreshRules::Picture;
INSTANTIATE_TEST_SUITE_P(RefreshRules, Age,
                         testing::Values(AgeCase{P::New, 0, "new 0 s ago"}, AgeCase{P::New, 12, "new 12 s ago"},
                                         AgeCase{P::New, 59, "new 59 s ago"}, AgeCase{P::New, 60, "new 1 min ago"},
                                         AgeCase{P::Unchanged, 14 * 60 + 59, "unchanged 14 min"},
                                         AgeCase{P::Unchanged, 3599, "unchanged 59 min"},
                                         AgeCase{P::Unchanged, 3600, "unchanged 1 h"},
                                         AgeCase{P::Stale, 20 * 60, "last picture 20 min ago"},
                                         AgeCase{P::Stale, 47 * 3600 + 3599, "last picture 47 h ago"},
                                         AgeCase{P::Stale, 48 * 3600, "last picture 2 d ago"},
                                         // A clock that went back never shows a negative age.
                                         AgeCase{P::New, -3, "new 0 s ago"}));

} // namespace
