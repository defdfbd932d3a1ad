#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>

class QTimer;

// Politeness towards picture servers when many pictures are fetched at once:
// at most a few requests at a time to one host and a bound on all of them
// together. Work waits in a queue per host, in the order it was given; a host
// that asked to be left alone for a while (Retry-After) gets nothing new until
// then, while the other hosts go on. Runs on its owner's thread; the start
// functions are called from the event loop, never from within enqueue().
class DownloadScheduler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadScheduler)

public:
    static constexpr int DefaultPerHost = 2;
    static constexpr int DefaultTotal = 16;

    explicit DownloadScheduler(QObject *parent = nullptr);
    ~DownloadScheduler() override;

    // Limits below 1 count as 1.
    void setLimits(int perHost, int total);
    int perHostLimit() const { return m_perHost; }
    int totalLimit() const { return m_total; }

    // Queues work for a host; start runs once a place is free, and the work
    // holds its place until release(host).
    void enqueue(const QString &host, std::function<void()> start);
    void release(const QString &host);
    // No new work for the host before ms have passed (running work goes on).
    void holdHost(const QString &host, int ms);
    // Forgets all queued work; running work keeps its places until released.
    void clearQueue();

    int runningCount() const { return m_running; }
    int queuedCount() const;

    // The host part of a picture address, as the limits count hosts: lower
    // case, without credentials or port.
    static QString hostOf(const QString &url);

Q_SIGNALS:
    // Nothing runs and nothing waits any more.
    void idle();

private:
    struct Host
    {
        std::deque<std::function<void()>> queue;
        int running = 0;
        QDeadlineTimer heldUntil;
    };

    void schedule();
    void dispatch();

    std::map<QString, Host> m_hosts;
    QTimer *m_timer = nullptr;
    int m_perHost = DefaultPerHost;
    int m_total = DefaultTotal;
    int m_running = 0;
    bool m_dispatchQueued = false;
    QString m_nextHost; // round-robin start, so one host's long queue does not starve the others
};
