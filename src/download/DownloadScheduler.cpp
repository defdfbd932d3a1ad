#include "DownloadScheduler.h"

#include <QTimer>

#include <algorithm>

DownloadScheduler::DownloadScheduler(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DownloadScheduler::dispatch);
}

DownloadScheduler::~DownloadScheduler() = default;

void DownloadScheduler::setLimits(int perHost, int total)
{
    m_perHost = std::max(1, perHost);
    m_total = std::max(1, total);
    schedule();
}

void DownloadScheduler::enqueue(const QString &host, std::function<void()> start)
{
    m_hosts[host].queue.push_back(std::move(start));
    schedule();
}

void DownloadScheduler::release(const QString &host)
{
    const auto it = m_hosts.find(host);
    if (it == m_hosts.end() || it->second.running == 0)
        return;
    --it->second.running;
    --m_running;
    schedule();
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
    for (auto &[name, host] : m_hosts)
        host.queue.clear();
    schedule();
}

int DownloadScheduler::queuedCount() const
{
    int count = 0;
    for (const auto &[name, host] : m_hosts)
        count += int(host.queue.size());
    return count;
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

void DownloadScheduler::dispatch()
{
    // The starts are collected first and called afterwards: a start may
    // enqueue or release, which schedules another round.
    std::vector<std::function<void()>> starts;
    qint64 nextWakeMs = -1;
    bool progress = true;
    while (m_running < m_total && progress) {
        progress = false;
        auto it = m_hosts.lower_bound(m_nextHost);
        for (size_t visited = 0; visited < m_hosts.size() && m_running < m_total; ++visited, ++it) {
            if (it == m_hosts.end())
                it = m_hosts.begin();
            Host &h = it->second;
            if (h.queue.empty() || h.running >= m_perHost)
                continue;
            if (!h.heldUntil.isForever() && !h.heldUntil.hasExpired()) {
                const qint64 left = h.heldUntil.remainingTime();
                nextWakeMs = nextWakeMs < 0 ? left : std::min(nextWakeMs, left);
                continue;
            }
            starts.push_back(std::move(h.queue.front()));
            h.queue.pop_front();
            ++h.running;
            ++m_running;
            progress = true;
            auto next = std::next(it);
            m_nextHost = next == m_hosts.end() ? QString() : next->first;
        }
    }
    if (nextWakeMs >= 0)
        m_timer->start(int(std::max<qint64>(1, nextWakeMs)));
    for (auto &start : starts)
        start();
    if (m_running == 0 && queuedCount() == 0 && starts.empty())
        Q_EMIT idle();
}
