#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    return QTest::qWaitFor(done, ms);
}

TEST(TerminationSignals, termAndIntArriveOnTheEventLoopInsteadOfEndingTheProcess)
{
    QList<int> seen;
    bool insideHandler = false;
    TerminationSignals watch([&](int signal) {
        EXPECT_FALSE(insideHandler);
        seen << signal;
    });
    ASSERT_TRUE(watch.isActive());
    insideHandler = true;
    ASSERT_EQ(::raise(SIGTERM), 0);
    insideHandler = false;
    EXPECT_TRUE(seen.isEmpty()); // handled later, by the event loop
    ASSERT_TRUE(waitFor([&] { return seen.size() == 1; }));
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QList<int>{SIGTERM, SIGINT}));
}

TEST(TerminationSignals, previousHandlersComeBackWhenTheWatchEnds)
{
    static volatile sig_atomic_t earlier = 0;
    struct sigaction mine
    {
    };
    mine.sa_handler = [](int) { earlier = 1; };
    sigemptyset(&mine.sa_mask);
    struct sigaction saved
    {
    };
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &saved), 0);
    {
        TerminationSignals watch([](int) {});
    }
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(earlier, 1);
    ::sigaction(SIGTERM, &saved, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
