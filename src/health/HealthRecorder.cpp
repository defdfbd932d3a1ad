#include "HealthRecorder.h"

#include "CatalogError.h"
#include "HealthStore.h"

#include <utility>

HealthRecorder::HealthRecorder(const QString &catalogFolder, int busyWaitMs, QObject *parent)
    : QObject(parent), m_catalogFolder(catalogFolder), m_busyWaitMs(busyWaitMs)
{
    m_batch.setInterval(BatchMs);
    connect(&m_batch, &QTimer::timeout, this, [this] { (void)flush(); });
}

HealthRecorder::~HealthRecorder()
{
    // Whoever listened may be going too.
    blockSignals(true);
    if (!m_waiting.empty())
        (void)flush();
}

void HealthRecorder::add(const CamletHealth::Result &result)
{
    m_waiting.push_back(result);
    if (!m_batch.isActive())
        m_batch.start();
}

Outcome<void> HealthRecorder::flush()
{
    if (m_waiting.empty()) {
        m_batch.stop();
        return Outcome<void>::success();
    }
    try {
        if (!m_store)
            m_store = std::make_unique<HealthStore>(m_catalogFolder, m_busyWaitMs);
        m_store->save(m_waiting);
    } catch (const CatalogError &e) {
        const QString text = QString::fromUtf8(e.what());
        if (!std::exchange(m_failing, true))
            Q_EMIT failed(text);
        return Outcome<void>::failure(text);
    }
    m_stored += int(m_waiting.size());
    m_waiting.clear();
    m_batch.stop();
    if (std::exchange(m_failing, false))
        Q_EMIT recovered();
    return Outcome<void>::success();
}
