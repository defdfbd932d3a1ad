#include "RefreshCycle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The seconds shown after each tick until the download is due (the last
// entry: due, with what the countdown showed then).
std::vector<int> countdown(RefreshCycle &cycle)
{
    std::vector<int> shown;
    for (int i = 0; i < 1000; ++i) {
        const bool due = cycle.tick();
        shown.push_back(cycle.secondsLeft());
        if (due)
            return shown;
    }
    ADD_FAILURE() << "the download never came due";
    return shown;
}

const auto keepTrying = [] { return true; };

TEST(RefreshCycle, theIntervalCountsDownToZeroAndTheDownloadComesOneSecondLater)
{
    const struct
    {
        qint32 interval;
        std::vector<int> shown;
    } cases[] = {
        {1, {0, 0}},
        {3, {2, 1, 0, 0}},
        {5, {4, 3, 2, 1, 0, 0}},
    };
    for (const auto &c : cases) {
        RefreshCycle cycle(99);
        cycle.pictureArrived(c.interval);
        EXPECT_EQ(cycle.secondsLeft(), c.interval);
        EXPECT_FALSE(cycle.retrying());
        EXPECT_EQ(countdown(cycle), c.shown) << c.interval;
        EXPECT_EQ(cycle.updateSeconds(), c.interval);
    }
}

TEST(RefreshCycle, whichFailuresAreTriedAgain)
{
    const struct
    {
        int statusCode;
        bool keepTrying, stopped, retried, settingAsked;
    } cases[] = {
        {0, true, false, true, true},     // no answer at all
        {404, true, false, true, true},   //
        {500, true, false, true, true},   //
        {404, false, false, false, true}, // keep trying is off
        {401, true, false, false, false}, // a wrong password stays wrong
        {403, true, false, false, false}, //
        {404, true, true, false, false},  // stopped or closed by the user
        {407, true, false, true, true},   // the proxy's login is the proxy's
    };
    for (const auto &c : cases) {
        RefreshCycle cycle(15);
        if (c.stopped)
            cycle.stop();
        int asked = 0;
        const bool retried = cycle.downloadFailed(
            c.statusCode,
            [&] {
                ++asked;
                return c.keepTrying;
            },
            QStringLiteral("HTTP/1.0 404 Not Found"));
        EXPECT_EQ(retried, c.retried) << c.statusCode << " " << c.keepTrying << " " << c.stopped;
        EXPECT_EQ(cycle.retrying(), c.retried) << c.statusCode;
        EXPECT_EQ(asked, c.settingAsked ? 1 : 0) << c.statusCode;
    }
}

TEST(RefreshCycle, failuresInARowWaitTwiceAsLongUpToFiveMinutesAndAPictureStartsOver)
{
    RefreshCycle cycle(15);
    const std::vector<int> waits = {2, 4, 8, 16, 32, 64, 128, 256, 300, 300};
    for (int wait : waits) {
        ASSERT_TRUE(cycle.downloadFailed(0, keepTrying, QStringLiteral("Timed out")));
        EXPECT_EQ(cycle.secondsLeft(), wait);
        EXPECT_EQ(cycle.failureStatus(), QStringLiteral("Timed out"));
    }
    // The retry's countdown: the next try comes when the wait has passed.
    EXPECT_EQ(countdown(cycle).size(), 300u);

    cycle.pictureArrived(20);
    EXPECT_FALSE(cycle.retrying());
    EXPECT_EQ(cycle.secondsLeft(), 20);
    ASSERT_TRUE(cycle.downloadFailed(0, keepTrying, QStringLiteral("Refused")));
    EXPECT_EQ(cycle.secondsLeft(), 2);
    EXPECT_EQ(countdown(cycle), (std::vector<int>{1, 0}));
}

TEST(RefreshCycle, stopEndsTheRetriesAndTheNextDownloadIsNoLongerStopped)
{
    RefreshCycle cycle(15);
    cycle.downloadFailed(0, keepTrying, QStringLiteral("Refused"));
    cycle.downloadFailed(0, keepTrying, QStringLiteral("Refused"));
    cycle.stop();
    EXPECT_TRUE(cycle.canceled());
    EXPECT_FALSE(cycle.retrying());
    EXPECT_FALSE(cycle.downloadFailed(0, keepTrying, QStringLiteral("Refused")));

    // Update Now after the stop: the back-off begins again at two seconds.
    cycle.downloadStarted();
    EXPECT_FALSE(cycle.canceled());
    ASSERT_TRUE(cycle.downloadFailed(0, keepTrying, QStringLiteral("Refused")));
    EXPECT_EQ(cycle.secondsLeft(), 2);

    // Closing cancels the running download but keeps the count of failures.
    cycle.cancel();
    EXPECT_TRUE(cycle.canceled());
    EXPECT_TRUE(cycle.retrying());
}

TEST(RefreshCycle, aStreamThatEndsIsOpenedAgainAfterTheIntervalUnlessStopped)
{
    const struct
    {
        qint32 intervalAtEnd;
        bool stopped;
        bool reopened;
        int wait;
    } cases[] = {
        {30, false, true, 30},
        {1, false, true, 1},
        {0, false, true, 1}, // never a countdown of nothing
        {30, true, false, 0},
    };
    for (const auto &c : cases) {
        RefreshCycle cycle(15);
        cycle.downloadFailed(0, keepTrying, QStringLiteral("Refused"));
        cycle.streamStarted(10);
        EXPECT_TRUE(cycle.streaming());
        EXPECT_FALSE(cycle.retrying()) << "a stream's first picture ends the retries";
        EXPECT_EQ(cycle.updateSeconds(), 10);
        if (c.stopped)
            cycle.stop();
        int asked = 0;
        const bool reopened = cycle.streamEnded(
            [&] {
                ++asked;
                return c.intervalAtEnd;
            },
            QStringLiteral("Connection closed"));
        EXPECT_FALSE(cycle.streaming());
        EXPECT_EQ(reopened, c.reopened) << c.intervalAtEnd;
        EXPECT_EQ(asked, c.stopped ? 0 : 1);
        EXPECT_EQ(cycle.retrying(), c.reopened);
        if (c.reopened) {
            EXPECT_EQ(cycle.secondsLeft(), c.wait);
            EXPECT_EQ(cycle.failureStatus(), QStringLiteral("Connection closed"));
            // A later failure of a plain download starts the back-off at its start.
            ASSERT_TRUE(cycle.downloadFailed(0, keepTrying, QStringLiteral("Refused")));
            EXPECT_EQ(cycle.secondsLeft(), 2);
        }
    }
}

} // namespace
