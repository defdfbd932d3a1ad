#include "StreamRules.h"

std::optional<qint64> StreamRules::Pacer::decodeDelay(qint64 now) const
{
    if (!m_waiting || m_decoding)
        return std::nullopt;
    if (!m_lastStart)
        return 0;
    return qMax<qint64>(0, *m_lastStart + MinDecodeSpacingMs - now);
}

void StreamRules::Pacer::decodeStarted(qint64 now)
{
    m_waiting = false;
    m_decoding = true;
    m_lastStart = now;
}

void StreamRules::Rate::frameShown(qint64 now)
{
    m_times[m_next] = now;
    m_next = (m_next + 1) % Kept;
    m_count = qMin(m_count + 1, Kept);
}

std::optional<double> StreamRules::Rate::perSecond(qint64 now) const
{
    // The frames within the window, newest first.
    int inWindow = 0;
    qint64 oldest = now;
    for (int i = 1; i <= m_count; ++i) {
        const qint64 t = m_times[(m_next - i + Kept) % Kept];
        if (now - t > WindowMs)
            break;
        ++inWindow;
        oldest = t;
    }
    if (inWindow < 2)
        return std::nullopt;
    const qint64 newest = m_times[(m_next - 1 + Kept) % Kept];
    if (newest <= oldest)
        return std::nullopt;
    return double(inWindow - 1) * 1000.0 / double(newest - oldest);
}

bool StreamRules::OncePer::allow(qint64 now, qint64 intervalMs)
{
    if (m_last && now - *m_last < intervalMs)
        return false;
    m_last = now;
    return true;
}
