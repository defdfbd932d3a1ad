#include "DownloadClaim.h"

#include "DownloadScheduler.h"

void DownloadClaim::take(const QString &url)
{
    release();
    m_scheduler = &DownloadScheduler::shared();
    m_host = DownloadScheduler::hostOf(url);
    m_scheduler->claim(m_host);
    m_held = true;
}

void DownloadClaim::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_scheduler)
        m_scheduler->releaseClaim(m_host);
    m_scheduler = nullptr;
}
