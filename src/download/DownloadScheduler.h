#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <vector>

class QTimer;

// Politeness towards picture servers when many pictures are fetched at once:
// at most a few requests at a time to one host and a bound on all of them
// together. Work waits in a queue per host, in the order it was given; a host
// that asked to be left alone for a while (Retry-After) gets nothing new until
// then, while the other hosts go on. Runs on its owner's thread; the start
// functions are called from the event loop, never from within enqueue().
//
// The program has one scheduler (shared()) for all its downloads. Its users
// queue work in lanes of their own (the walls together, a check), each with
// its own limits, and every transfer counts toward its host whatever lane it
// came from. A viewer never waits: it claims a host's place as it starts
// (claim()), which only holds the queued work back, and never all of it: while
// claims alone fill a host, one piece of queued work still runs beside them,
// so a host watched by streams delays a wall's tile by one transfer at most.
//
// No work waits for ever: each piece carries a limit from the moment it is
// queued, so a host kept busy for hours (a viewer's long transfer, a pause it
// asked for) costs a queued download its place, not its owner's whole day.
class DownloadScheduler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadScheduler)

public:
    static constexpr int DefaultPerHost = 2;
    static constexpr int DefaultTotal = 16;
    // The lane that setLimits() and the calls without a lane use.
    static constexpr int DefaultLane = 0;
    // How long queued work waits for its place unless its owner says.
    static constexpr int DefaultWaitLimitMs = 60'000;

    explicit DownloadScheduler(QObject *parent = nullptr);
    ~DownloadScheduler() override;

    // The program's scheduler, made on first use; it lives as long as the
    // application object.
    static DownloadScheduler &shared();

    // Limits below 1 count as 1.
    void setLimits(int perHost, int total);

    // A lane of its own: its work starts while its lane runs fewer than
    // total transfers and the host runs fewer than perHost, counting the
    // transfers of every lane and the claims.
    int addLane(int perHost, int total);
    // Forgets the lane's queued work and frees the places its running work
    // holds (its owner is going away).
    void removeLane(int lane);

    // Names a piece of queued work; 0 names none.
    using Ticket = quint64;

    // Work for a host's queue. start runs once a place is free, and the work
    // holds its place until release(host, lane). When it has not started
    // waitLimitMs after enqueue(), it leaves the queue and expired (if set)
    // gets the milliseconds it waited; its owner reports that as a failure.
    struct Work
    {
        QString host;
        int lane = DefaultLane;
        std::function<void()> start;
        int waitLimitMs = DefaultWaitLimitMs;
        std::function<void(qint64 waitedMs)> expired;
    };
    // Neither start nor expired is called from within enqueue(). Work for a
    // lane that does not exist is dropped (ticket 0).
    Ticket enqueue(Work work);
    // Takes work out of its host's queue: true when it was still waiting
    // (neither started nor expired); then neither callback will be called.
    bool cancel(Ticket ticket);
    void release(const QString &host, int lane = DefaultLane);
    // A transfer that started without waiting: it counts toward its host
    // until releaseClaim(host).
    void claim(const QString &host);
    void releaseClaim(const QString &host);
    // No new work for the host before ms have passed (running work goes on).
    void holdHost(const QString &host, int ms);
    // Forgets all queued work, or a lane's; running work keeps its places
    // until released.
    void clearQueue();
    void clearQueue(int lane);

    // Transfers running now: all of them, or those on one host.
    int runningCount() const { return m_running; }
    int runningOn(const QString &host) const;
    int queuedCount() const;

    // What an owner reports for work that ran out of time in the queue.
    static QString waitedText(qint64 waitedMs);

    // The host part of a picture address, as the limits count hosts: lower
    // case, without credentials or port.
    static QString hostOf(const QString &url);

Q_SIGNALS:
    // Nothing runs and nothing waits any more.
    void idle();

private:
    struct Queued
    {
        Ticket ticket;
        Work work;
        qint64 queuedAtMs; // on m_clock
        QDeadlineTimer deadline;
    };
    struct Host
    {
        std::deque<Queued> queue;
        int running = 0; // of every lane, and the claims
        int claims = 0;
        QDeadlineTimer heldUntil;
    };
    struct Lane
    {
        int perHost = DefaultPerHost;
        int total = DefaultTotal;
        int running = 0;
        std::map<QString, int> runningPerHost;
    };

    void schedule();
    void dispatch();
    void releaseHost(const QString &host);
    std::vector<Queued> takeExpired();
    qint64 nextWakeMs() const;

    std::map<QString, Host> m_hosts;
    std::map<int, Lane> m_lanes;
    QTimer *m_timer = nullptr;
    int m_running = 0;
    int m_nextLane = DefaultLane + 1;
    Ticket m_nextTicket = 1;
    // Expired work whose owners are about to be told; a cancel() meanwhile
    // or a cleared queue (from an earlier call of the same round) still stops
    // the call. The lane of each.
    std::map<Ticket, int> m_expiring;
    QElapsedTimer m_clock;
    bool m_dispatchQueued = false;
    QString m_nextHost; // round-robin start, so one host's long queue does not starve the others
};
