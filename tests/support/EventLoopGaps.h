#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>

// The longest time the event loop of the test's thread went without a turn
// while this lives: a timer fires every few milliseconds, and work done on
// the thread (a decode, a folder listing, a commit per row) holds the next
// firing back by as long as it takes.
class EventLoopGaps final
{
public:
    EventLoopGaps()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
            ++m_turns;
        });
        m_clock.start();
        m_timer.start();
    }

    // The gap so far in milliseconds, the timer's own interval included.
    qint64 longestMs() const { return m_longest; }

    // A bound on gaps for this build: a sanitizer build runs everything a
    // few times slower (its tests set GLIM_TEST_SLOWDOWN), which says nothing
    // about the work done on the window thread.
    static qint64 bound(qint64 ms) { return ms * std::max(1, qEnvironmentVariableIntValue("GLIM_TEST_SLOWDOWN")); }

    // Lets the loop turn once more, so that a gap that is still going on
    // (work started by a synchronous call) is counted.
    bool measureUpToNow()
    {
        const int turns = m_turns;
        return QTest::qWaitFor([&] { return m_turns > turns; }, 10000);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_turns = 0;
};
