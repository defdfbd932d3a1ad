#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM and SIGINT (a logout, kill, Ctrl+C in a terminal) into a call
// on the event loop's thread, so the run can end the way closing its main
// window ends it instead of dying with its temporary files and unsaved state.
// The signal handler only writes a byte to a pipe; the event loop reads it.
// One instance at a time; while it lives it owns both signals' handlers.
class TerminationSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool isActive() const { return m_notifier != nullptr; }

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};
