#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user and desktop where no window list can be searched
// (Wayland, offscreen): the running copy listens on a local socket, and a new
// copy that can connect asks it to come to the front and ends.
class InstanceChannel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceChannel)

public:
    explicit InstanceChannel(QString name, QObject *parent = nullptr);
    ~InstanceChannel() override;

    // "glimmerscope-<user>-<desktop>"
    static QString defaultName();

    // True when a running copy answered; it has been asked to come forward.
    bool askRunningCopyToRaise() const;
    // Starts listening for later copies.
    bool listen();

Q_SIGNALS:
    void raiseRequested();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};
