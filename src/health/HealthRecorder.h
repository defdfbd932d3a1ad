#pragma once

#include "CamletHealth.h"
#include "Outcome.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class HealthStore;

// Keeps a check's results in the catalogue as they come in: in one
// transaction a second and one at the end, so the disk is waited for once a
// second rather than once per camlet, and a crash loses at most the last
// second. A batch that cannot be stored (another program holds the
// catalogue, a write fails) stays waiting and goes with the next one; the
// failure is told once, and the news that it passed once too.
class HealthRecorder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HealthRecorder)

public:
    static constexpr int BatchMs = 1000;
    // For a window: a catalogue that another connection holds is not waited
    // for longer than this per batch; the next batch tries again.
    static constexpr int WindowBusyWaitMs = 50;

    // busyWaitMs: negative for SQLite's usual wait. The store is opened at
    // the first batch, so a catalogue held at the start is such a failure too.
    explicit HealthRecorder(const QString &catalogFolder, int busyWaitMs = -1, QObject *parent = nullptr);
    // Tries once more to store what still waits, and says nothing of it.
    ~HealthRecorder() override;

    void add(const CamletHealth::Result &result);
    // Stores what waits now. While anything waits, batches go on being tried.
    Outcome<void> flush();

    int waiting() const { return int(m_waiting.size()); }
    int stored() const { return m_stored; }

Q_SIGNALS:
    // The first failure since the start or since a batch was last stored.
    void failed(const QString &text);
    // A batch was stored after a failure: nothing waits any more.
    void recovered();

private:
    QString m_catalogFolder;
    int m_busyWaitMs;
    std::unique_ptr<HealthStore> m_store;
    std::vector<CamletHealth::Result> m_waiting;
    QTimer m_batch;
    int m_stored = 0;
    bool m_failing = false;
};
