#include "DownloadScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(DownloadScheduler, hostsAreCountedByNameWithoutCredentialsOrPort)
{
    const struct
    {
        const char *url;
        const char *host;
    } cases[] = {
        {"http://Cam.Example.org/pic.jpg", "cam.example.org"},
        {"http://user:pw@cam.example.org:8080/pic.jpg", "cam.example.org"},
        {"https://cam.example.org?x=1", "cam.example.org"},
        {"http://[::1]:8080/pic.jpg", "[::1]"},
        {"http://a@b@cam.example.org/", "cam.example.org"},
        {"http://127.0.0.7:80#frag", "127.0.0.7"},
        {"cam.example.org/pic.jpg", "cam.example.org"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DownloadScheduler::hostOf(QString::fromLatin1(c.url)).toStdString(), c.host) << c.url;
}

TEST(DownloadScheduler, workStartsWithinTheLimitsInOrderAndAHeldHostWaits)
{
    DownloadScheduler scheduler;
    scheduler.setLimits(2, 3);
    QStringList started;
    QElapsedTimer clock;
    clock.start();
    qint64 heldStartedAt = -1;
    for (const char *job : {"a1", "a2", "a3", "b1", "c1", "c2"}) {
        const QString name = QString::fromLatin1(job);
        scheduler.enqueue({.host = name.left(1), .start = [&, name] {
                               started << name;
                               if (name == QLatin1String("c2"))
                                   heldStartedAt = clock.elapsed();
                           }});
    }
    EXPECT_TRUE(started.isEmpty()); // never from within enqueue
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 3; }, 5000));
    EXPECT_EQ(started, (QStringList{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1")}));
    EXPECT_EQ(scheduler.runningCount(), 3);
    EXPECT_EQ(scheduler.queuedCount(), 3);

    scheduler.holdHost(QStringLiteral("c"), 300);
    scheduler.release(QStringLiteral("c"));
    scheduler.release(QStringLiteral("b"));
    // b has nothing more; a gets its second place; c waits out its pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 4; }, 5000));
    EXPECT_EQ(started.last(), QStringLiteral("a2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 5; }, 5000));
    EXPECT_EQ(started.last(), QStringLiteral("c2"));
    EXPECT_GE(heldStartedAt, 300);
    // The third of host a waits for its host's place, not for a place in all.
    EXPECT_EQ(scheduler.runningCount(), 3);
    scheduler.release(QStringLiteral("c"));
    QCoreApplication::processEvents();
    EXPECT_EQ(started.size(), 5);
    scheduler.release(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 6; }, 5000));
    EXPECT_EQ(started.last(), QStringLiteral("a3"));

    bool idle = false;
    QObject::connect(&scheduler, &DownloadScheduler::idle, [&] { idle = true; });
    for (const char *host : {"a", "a"})
        scheduler.release(QString::fromLatin1(host));
    EXPECT_TRUE(QTest::qWaitFor([&] { return idle; }, 5000));
    EXPECT_EQ(scheduler.runningCount(), 0);
}

TEST(DownloadScheduler, lanesKeepTheirOwnLimitsAndEveryTransferCountsTowardItsHost)
{
    DownloadScheduler scheduler;
    const int walls = scheduler.addLane(2, 3);
    const int check = scheduler.addLane(2, 16);
    QStringList started;
    auto work = [&](const char *name, int lane) {
        const QString job = QString::fromLatin1(name);
        scheduler.enqueue({.host = job.left(1), .lane = lane, .start = [&started, job] { started << job; }});
    };
    // A viewer's transfer on host a: it started without waiting, and it counts.
    scheduler.claim(QStringLiteral("a"));
    work("a1", walls);
    work("a2", walls);
    work("a3", check);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 1; }, 5000));
    EXPECT_EQ(started, QStringList{QStringLiteral("a1")});
    EXPECT_EQ(scheduler.runningOn(QStringLiteral("a")), 2);
    // The walls' lane fills up in all; the check's work on other hosts goes on.
    work("b1", walls);
    work("c1", walls);
    work("c2", check);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 4; }, 5000));
    EXPECT_TRUE(started.contains(QStringLiteral("c2")));
    EXPECT_EQ(started.count(QStringLiteral("b1")) + started.count(QStringLiteral("c1")), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(started.size(), 4);

    // The viewer's end frees host a: the first work in its queue whose lane has room.
    scheduler.releaseClaim(QStringLiteral("a"));
    scheduler.releaseClaim(QStringLiteral("a")); // a second release changes nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 5; }, 5000));
    EXPECT_EQ(started.last(), QStringLiteral("a3"));
    EXPECT_EQ(scheduler.runningOn(QStringLiteral("a")), 2);

    // A lane that goes frees its places and forgets its work.
    scheduler.removeLane(walls);
    EXPECT_EQ(scheduler.runningOn(QStringLiteral("a")), 1);
    EXPECT_EQ(scheduler.queuedCount(), 0);
    EXPECT_EQ(scheduler.runningCount(), 2); // a3 and c2
    scheduler.release(QStringLiteral("a"), walls);
    EXPECT_EQ(scheduler.runningCount(), 2);
}

// Every wait in the queue is bounded: work that gets no place in time leaves
// the queue and its owner hears how long it waited; work that starts in time,
// or that its owner took back, hears nothing of it. That nothing came is shown
// by a later piece of work with the same limit, blocked on the same host:
// when its expiry arrives, the earlier one's would have come before it.
TEST(DownloadScheduler, queuedWorkThatWaitsTooLongLeavesTheQueueAndItsOwnerIsTold)
{
    enum class Busy { Claims, Held, Free };
    const struct
    {
        const char *name;
        Busy busy;      // what keeps the host from the work
        int limitMs;    // the work's wait limit
        bool cancelled; // its owner takes it back while it waits
        bool expires;
    } cases[] = {
        {"a viewer's claim and a running transfer", Busy::Claims, 300, false, true},
        {"the host asked for a long pause", Busy::Held, 300, false, true},
        {"a place comes free in time", Busy::Claims, 1500, false, false},
        {"the pause ends in time", Busy::Held, 1500, false, false},
        {"a free host", Busy::Free, 300, false, false},
        {"taken back while it waits", Busy::Claims, 300, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DownloadScheduler scheduler;
        const QString host = QStringLiteral("a");
        if (c.busy == Busy::Claims) {
            scheduler.claim(host);
            scheduler.enqueue({.host = host, .start = [] {}}); // runs and keeps its place
            ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.runningOn(host) == 2; }, 5000));
        } else if (c.busy == Busy::Held) {
            scheduler.holdHost(host, c.expires ? 60'000 : 200);
        }
        QElapsedTimer clock;
        clock.start();
        bool started = false;
        qint64 waited = -1;
        qint64 toldAt = -1;
        const DownloadScheduler::Ticket ticket = scheduler.enqueue({.host = host,
                                                                    .start = [&] { started = true; },
                                                                    .waitLimitMs = c.limitMs,
                                                                    .expired =
                                                                        [&](qint64 waitedMs) {
                                                                            waited = waitedMs;
                                                                            toldAt = clock.elapsed();
                                                                        }});
        ASSERT_NE(ticket, 0u);
        if (c.expires) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return waited >= 0; }, 5000));
            EXPECT_FALSE(started);
            EXPECT_GE(waited, c.limitMs);
            EXPECT_LT(toldAt, c.limitMs + 2000);
            EXPECT_EQ(scheduler.queuedCount(), 0);
            EXPECT_FALSE(scheduler.cancel(ticket));
            continue;
        }
        if (c.cancelled) {
            bool laterStarted = false;
            scheduler.enqueue({.host = host, .start = [&] { laterStarted = true; }});
            EXPECT_TRUE(scheduler.cancel(ticket));
            EXPECT_FALSE(scheduler.cancel(ticket)); // once only
            EXPECT_EQ(scheduler.queuedCount(), 1);
            // The first place that comes free goes to the work behind it.
            scheduler.releaseClaim(host);
            ASSERT_TRUE(QTest::qWaitFor([&] { return laterStarted; }, 5000));
            EXPECT_FALSE(started);
        } else {
            if (c.busy == Busy::Claims)
                QTimer::singleShot(200, &scheduler, [&] { scheduler.releaseClaim(host); });
            ASSERT_TRUE(QTest::qWaitFor([&] { return started; }, 5000));
            EXPECT_FALSE(scheduler.cancel(ticket)); // it runs: nothing to take back
        }
        while (scheduler.runningOn(host) < DownloadScheduler::DefaultPerHost)
            scheduler.claim(host);
        bool laterExpired = false;
        scheduler.enqueue(
            {.host = host, .start = [] {}, .waitLimitMs = c.limitMs, .expired = [&](qint64) { laterExpired = true; }});
        ASSERT_TRUE(QTest::qWaitFor([&] { return laterExpired; }, c.limitMs + 5000));
        EXPECT_EQ(waited, -1);
        EXPECT_EQ(started, !c.cancelled);
    }
}

// Claims count toward their host but never take its last place from queued
// work: a host watched by two streams still runs one queued transfer at a
// time beside them, and a third claim changes nothing.
TEST(DownloadScheduler, claimsAloneNeverHoldQueuedWorkBack)
{
    DownloadScheduler scheduler;
    const QString host = QStringLiteral("a");
    scheduler.claim(host);
    scheduler.claim(host);
    QStringList started;
    for (const char *name : {"first", "second"})
        scheduler.enqueue({.host = host, .start = [&started, name] { started << QString::fromLatin1(name); }});
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 1; }, 5000));
    EXPECT_EQ(scheduler.runningOn(host), 3);
    scheduler.claim(host);
    // The second waits for the first: released, its place goes on.
    QCoreApplication::processEvents();
    EXPECT_EQ(started, QStringList{QStringLiteral("first")});
    EXPECT_EQ(scheduler.queuedCount(), 1);
    scheduler.release(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 2; }, 5000));
    EXPECT_EQ(scheduler.runningOn(host), 4);
}

TEST(DownloadScheduler, theWaitIsToldInWholeSeconds)
{
    const struct
    {
        qint64 ms;
        const char *text;
    } cases[] = {{0, "waited 0 s for the host"},
                 {999, "waited 0 s for the host"},
                 {1000, "waited 1 s for the host"},
                 {61'500, "waited 61 s for the host"}};
    for (const auto &c : cases)
        EXPECT_EQ(DownloadScheduler::waitedText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
