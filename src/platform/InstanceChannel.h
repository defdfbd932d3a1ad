#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLockFile;

class QLocalServer;

// One running copy per user and desktop from the first instant of a run: the
// first copy claims a lock before it shows any window (the splash included)
// and listens on a local socket; a later copy that cannot claim the lock asks
// the first one to come to the front and ends.
class InstanceChannel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceChannel)

public:
    explicit InstanceChannel(QString name, QObject *parent = nullptr);
    ~InstanceChannel() override;

    // "glimmerscope-<user>-<desktop>"
    static QString defaultName();

    // Makes this copy the running one for as long as the channel lives. False
    // when another copy holds the claim (a copy that died leaves none).
    bool claim();
    // True when a running copy answered within the time; it has been asked to
    // come forward. A copy still starting up is given the time to answer.
    bool askRunningCopyToRaise(int waitMs = 1000) const;
    // Starts listening for later copies.
    bool listen();

Q_SIGNALS:
    void raiseRequested();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLockFile> m_claim;
};
