#include "DownloadScheduler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

DownloadScheduler::DownloadScheduler(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_clock.start();
    m_lanes[DefaultLane] = Lane{};
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DownloadScheduler::dispatch);
}

DownloadScheduler::~DownloadScheduler() = default;

DownloadScheduler &DownloadScheduler::shared()
{
    static QPointer<DownloadScheduler> scheduler;
    if (!scheduler)
        scheduler = new DownloadScheduler(QCoreApplication::instance());
    return *scheduler;
}

void DownloadScheduler::setLimits(int perHost, int total)
{
    Lane &lane = m_lanes[DefaultLane];
    lane.perHost = std::max(1, perHost);
    lane.total = std::max(1, total);
    schedule();
}

int DownloadScheduler::addLane(int perHost, int total)
{
    const int id = m_nextLane++;
    Lane &lane = m_lanes[id];
    lane.perHost = std::max(1, perHost);
    lane.total = std::max(1, total);
    return id;
}

void DownloadScheduler::removeLane(int lane)
{
    const auto it = m_lanes.find(lane);
    if (lane == DefaultLane || it == m_lanes.end())
        return;
    clearQueue(lane);
    for (const auto &[host, running] : it->second.runningPerHost) {
        for (int i = 0; i < running; ++i)
            releaseHost(host);
    }
    m_lanes.erase(it);
    schedule();
}

DownloadScheduler::Ticket DownloadScheduler::enqueue(Work work)
{
    if (m_lanes.count(work.lane) == 0)
        return 0;
    const Ticket ticket = m_nextTicket++;
    // Read before the deadline is set, so no wait is told as shorter than its limit.
    const qint64 queuedAtMs = m_clock.elapsed();
    const QDeadlineTimer deadline(std::max(0, work.waitLimitMs));
    Host &host = m_hosts[work.host];
    host.queue.push_back(Queued{ticket, std::move(work), queuedAtMs, deadline});
    schedule();
    return ticket;
}

bool DownloadScheduler::cancel(Ticket ticket)
{
    if (m_expiring.erase(ticket) != 0)
        return true;
    for (auto &[name, host] : m_hosts) {
        const auto it = std::find_if(host.queue.begin(), host.queue.end(),
                                     [ticket](const Queued &queued) { return queued.ticket == ticket; });
        if (it != host.queue.end()) {
            host.queue.erase(it);
            schedule();
            return true;
        }
    }
    return false;
}

void DownloadScheduler::release(const QString &host, int lane)
{
    const auto it = m_lanes.find(lane);
    if (it == m_lanes.end())
        return;
    const auto counted = it->second.runningPerHost.find(host);
    if (counted == it->second.runningPerHost.end())
        return;
    if (--counted->second == 0)
        it->second.runningPerHost.erase(counted);
    --it->second.running;
    releaseHost(host);
    schedule();
}

void DownloadScheduler::claim(const QString &host)
{
    Host &h = m_hosts[host];
    ++h.claims;
    ++h.running;
    ++m_running;
}

void DownloadScheduler::releaseClaim(const QString &host)
{
    const auto it = m_hosts.find(host);
    if (it == m_hosts.end() || it->second.claims == 0)
        return;
    --it->second.claims;
    releaseHost(host);
    schedule();
}

void DownloadScheduler::releaseHost(const QString &host)
{
    const auto it = m_hosts.find(host);
    if (it == m_hosts.end() || it->second.running == 0)
        return;
    --it->second.running;
    --m_running;
}

void DownloadScheduler::holdHost(const QString &host, int ms)
{
    Host &h = m_hosts[host];
    const QDeadlineTimer until(std::max(0, ms));
    if (h.heldUntil.isForever() || h.heldUntil.deadline() < until.deadline())
        h.heldUntil = until;
    schedule();
}

void DownloadScheduler::clearQueue()
{
    m_expiring.clear();
    for (auto &[name, host] : m_hosts)
        host.queue.clear();
    schedule();
}

void DownloadScheduler::clearQueue(int lane)
{
    std::erase_if(m_expiring, [lane](const auto &entry) { return entry.second == lane; });
    for (auto &[name, host] : m_hosts) {
        host.queue.erase(std::remove_if(host.queue.begin(), host.queue.end(),
                                        [lane](const Queued &queued) { return queued.work.lane == lane; }),
                         host.queue.end());
    }
    schedule();
}

int DownloadScheduler::runningOn(const QString &host) const
{
    const auto it = m_hosts.find(host);
    return it == m_hosts.end() ? 0 : it->second.running;
}

int DownloadScheduler::queuedCount() const
{
    int count = 0;
    for (const auto &[name, host] : m_hosts)
        count += int(host.queue.size());
    return count;
}

QString DownloadScheduler::waitedText(qint64 waitedMs)
{
    return QStringLiteral("waited %1 s for the host").arg(waitedMs / 1000);
}

QString DownloadScheduler::hostOf(const QString &url)
{
    QString rest = url;
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        rest = rest.mid(scheme + 3);
    qsizetype end = rest.size();
    for (QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    rest.truncate(end);
    const qsizetype at = rest.lastIndexOf(u'@');
    if (at >= 0)
        rest = rest.mid(at + 1);
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        return (close >= 0 ? rest.left(close + 1) : rest).toLower();
    }
    const qsizetype colon = rest.lastIndexOf(u':');
    return (colon >= 0 ? rest.left(colon) : rest).toLower();
}

void DownloadScheduler::schedule()
{
    if (m_dispatchQueued)
        return;
    m_dispatchQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_dispatchQueued = false;
            dispatch();
        },
        Qt::QueuedConnection);
}

std::vector<DownloadScheduler::Queued> DownloadScheduler::takeExpired()
{
    std::vector<Queued> expired;
    for (auto &[name, host] : m_hosts) {
        for (auto it = host.queue.begin(); it != host.queue.end();) {
            if (it->deadline.hasExpired()) {
                m_expiring.emplace(it->ticket, it->work.lane);
                expired.push_back(std::move(*it));
                it = host.queue.erase(it);
            } else {
                ++it;
            }
        }
    }
    return expired;
}

// When the next held host may go on or the next queued work runs out of time;
// -1 when nothing waits for either.
qint64 DownloadScheduler::nextWakeMs() const
{
    qint64 next = -1;
    const auto sooner = [&next](qint64 left) { next = next < 0 ? left : std::min(next, left); };
    for (const auto &[name, host] : m_hosts) {
        if (host.queue.empty())
            continue;
        if (!host.heldUntil.isForever() && !host.heldUntil.hasExpired())
            sooner(host.heldUntil.remainingTime());
        for (const Queued &queued : host.queue)
            sooner(queued.deadline.remainingTime());
    }
    return next;
}

void DownloadScheduler::dispatch()
{
    // The calls are collected first and made afterwards: a start or an
    // expiry may enqueue, release or remove a lane, which schedules another
    // round.
    std::vector<Queued> expired = takeExpired();
    std::vector<Work> starts;
    bool progress = true;
    while (progress) {
        progress = false;
        auto it = m_hosts.lower_bound(m_nextHost);
        for (size_t visited = 0; visited < m_hosts.size(); ++visited, ++it) {
            if (it == m_hosts.end())
                it = m_hosts.begin();
            Host &h = it->second;
            if (h.queue.empty())
                continue;
            if (!h.heldUntil.isForever() && !h.heldUntil.hasExpired())
                continue;
            // The first work in the host's queue whose lane has room; one
            // lane that is full does not hold up another's work on the host.
            // Claims (viewers, streams that last for hours) count toward the
            // host, but never take its last place from queued work: one of
            // that may always run beside them.
            const bool onlyClaims = h.running == h.claims;
            const auto work = std::find_if(h.queue.begin(), h.queue.end(), [&](const Queued &q) {
                const Lane &lane = m_lanes.at(q.work.lane);
                return lane.running < lane.total && (h.running < lane.perHost || onlyClaims);
            });
            if (work == h.queue.end())
                continue;
            Lane &lane = m_lanes.at(work->work.lane);
            ++lane.running;
            ++lane.runningPerHost[it->first];
            ++h.running;
            ++m_running;
            starts.push_back(std::move(work->work));
            h.queue.erase(work);
            progress = true;
            auto next = std::next(it);
            m_nextHost = next == m_hosts.end() ? QString() : next->first;
        }
    }
    if (const qint64 wake = nextWakeMs(); wake >= 0)
        m_timer->start(int(std::clamp<qint64>(wake, 1, std::numeric_limits<int>::max())));
    else
        m_timer->stop();
    const qint64 now = m_clock.elapsed();
    for (Work &work : starts) {
        // A lane removed by an earlier call has given its places back.
        if (m_lanes.count(work.lane) != 0)
            work.start();
    }
    for (Queued &queued : expired) {
        if (m_expiring.erase(queued.ticket) != 0 && m_lanes.count(queued.work.lane) != 0 && queued.work.expired)
            queued.work.expired(now - queued.queuedAtMs);
    }
    if (m_running == 0 && queuedCount() == 0 && starts.empty())
        Q_EMIT idle();
}
