#include "RefreshCycle.h"

void RefreshCycle::stop()
{
    m_canceled = true;
    m_retrying = false;
    m_failures = 0;
}

void RefreshCycle::pictureArrived(qint32 updateSeconds)
{
    m_failures = 0;
    m_retrying = false;
    m_updateSeconds = updateSeconds;
    m_secondsWaited = 0;
}

bool RefreshCycle::tick()
{
    if (m_retrying) {
        // The next try comes retryWait seconds after the failure.
        ++m_secondsWaited;
        return m_secondsWaited >= m_retryWait;
    }
    // The interval's own count shows it whole first and downloads one second
    // after it reached zero.
    if (m_secondsWaited >= m_updateSeconds)
        return true;
    ++m_secondsWaited;
    return false;
}

bool RefreshCycle::downloadFailed(int statusCode, const std::function<bool()> &keepTrying, const QString &failureStatus)
{
    if (m_canceled || statusCode == 401 || statusCode == 403 || !keepTrying())
        return false;
    ++m_failures;
    retryAfter(RefreshRules::retryDelaySeconds(m_failures, RefreshRules::ViewerMaxRetrySeconds), failureStatus);
    return true;
}

void RefreshCycle::streamStarted(qint32 updateSeconds)
{
    m_streaming = true;
    m_updateSeconds = updateSeconds;
    m_failures = 0;
    m_retrying = false;
}

bool RefreshCycle::streamEnded(const std::function<qint32()> &updateSeconds, const QString &failureStatus)
{
    m_streaming = false;
    if (m_canceled)
        return false;
    retryAfter(qMax(1, updateSeconds()), failureStatus);
    return true;
}

void RefreshCycle::retryAfter(int seconds, const QString &failureStatus)
{
    m_retrying = true;
    m_retryWait = seconds;
    m_failureStatus = failureStatus;
    m_secondsWaited = 0;
}
