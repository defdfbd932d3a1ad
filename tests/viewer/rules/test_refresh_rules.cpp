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

TEST(RefreshRules, theWaitDoublesFromTwoSecondsUpToFiveMinutes)
{
    const int expected[] = {2, 4, 8, 16, 32, 64, 128, 256, 300, 300, 300};
    for (int failures = 1; failures <= 11; ++failures)
        EXPECT_EQ(RefreshRules::retryDelaySeconds(failures), expected[failures - 1]) << failures;
    EXPECT_EQ(RefreshRules::retryDelaySeconds(std::numeric_limits<int>::max()), 300);
    EXPECT_EQ(RefreshRules::retryDelaySeconds(0), 2);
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
