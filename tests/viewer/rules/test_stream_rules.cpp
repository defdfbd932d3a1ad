#include "StreamRules.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

// Runs a stream through the pacer as the viewer does: frames arrive every
// arrivalMs, each decode takes decodeMs, a waiting frame is decoded as soon
// as the pacer allows. Returns the start times of the decodes.
QList<qint64> decodeStarts(qint64 arrivalMs, qint64 decodeMs, qint64 durationMs)
{
    StreamRules::Pacer pacer;
    QList<qint64> starts;
    qint64 decodeEnds = -1; // none running
    for (qint64 now = 0; now <= durationMs; ++now) {
        if (decodeEnds >= 0 && now >= decodeEnds) {
            pacer.decodeFinished();
            decodeEnds = -1;
        }
        if (now % arrivalMs == 0)
            pacer.frameArrived();
        if (const auto delay = pacer.decodeDelay(now); delay && *delay == 0) {
            pacer.decodeStarted(now);
            starts << now;
            decodeEnds = now + decodeMs;
        }
    }
    return starts;
}

TEST(StreamPacer, decodesAtMostTenFramesASecond)
{
    struct Case
    {
        qint64 arrivalMs, decodeMs;
        int expected; // decodes in 10 s
    } cases[] = {
        {40, 1, 101},  // 25 frames/s, fast decodes: capped at 10/s
        {20, 5, 101},  // 50 frames/s
        {250, 1, 41},  // 4 frames/s: every frame
        {40, 150, 67}, // slow decodes: one after the other, none queued
        {100, 1, 101}, // exactly the cap
    };
    for (const Case &c : cases) {
        const QList<qint64> starts = decodeStarts(c.arrivalMs, c.decodeMs, 10000);
        EXPECT_EQ(starts.size(), c.expected) << c.arrivalMs << " " << c.decodeMs;
        for (qsizetype i = 1; i < starts.size(); ++i)
            ASSERT_GE(starts[i] - starts[i - 1], StreamRules::MinDecodeSpacingMs);
    }
}

TEST(StreamPacer, framesArrivingDuringADecodeLeaveOneWaitingNotAQueue)
{
    StreamRules::Pacer pacer;
    pacer.frameArrived();
    ASSERT_EQ(pacer.decodeDelay(0), 0);
    pacer.decodeStarted(0);
    for (int i = 0; i < 5; ++i)
        pacer.frameArrived();
    EXPECT_FALSE(pacer.decodeDelay(30).has_value()); // still decoding
    pacer.decodeFinished();
    EXPECT_EQ(pacer.decodeDelay(30), 70); // the spacing first
    EXPECT_EQ(pacer.decodeDelay(120), 0);
    pacer.decodeStarted(120);
    pacer.decodeFinished();
    // The five frames were one: nothing is left.
    EXPECT_FALSE(pacer.waiting());
    EXPECT_FALSE(pacer.decodeDelay(1000).has_value());
}

TEST(StreamRate, isTheFramesShownPerSecondOverTheLastSeconds)
{
    StreamRules::Rate rate;
    EXPECT_FALSE(rate.perSecond(0).has_value());
    rate.frameShown(0);
    EXPECT_FALSE(rate.perSecond(0).has_value());
    for (qint64 t = 102; t <= 10 * 102; t += 102)
        rate.frameShown(t);
    ASSERT_TRUE(rate.perSecond(1020).has_value());
    EXPECT_NEAR(*rate.perSecond(1020), 9.8, 0.01);
    // After a pause only the frames since count.
    rate.frameShown(10000);
    rate.frameShown(10500);
    EXPECT_NEAR(*rate.perSecond(10500), 2.0, 0.01);
    // Many frames: the oldest go, the rate stays right.
    for (qint64 t = 20000; t < 30000; t += 40)
        rate.frameShown(t);
    EXPECT_NEAR(*rate.perSecond(29960), 25.0, 0.01);
}

TEST(StreamOncePer, allowsTheFirstAndThenOncePerInterval)
{
    StreamRules::OncePer once;
    const struct
    {
        qint64 now;
        bool allowed;
    } steps[] = {{1000, true}, {1100, false}, {5999, false}, {6000, true}, {6001, false}, {20000, true}};
    for (const auto &step : steps)
        EXPECT_EQ(once.allow(step.now, 5000), step.allowed) << step.now;
    once.reset();
    EXPECT_TRUE(once.allow(20001, 5000));
}

} // namespace
