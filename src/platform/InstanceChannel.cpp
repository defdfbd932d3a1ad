#include "InstanceChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcessEnvironment>
#include <QThread>

#include <unistd.h>

namespace {
constexpr char RaiseRequest[] = "raise\n";
}

InstanceChannel::InstanceChannel(QString name, QObject *parent) : QObject(parent), m_name(std::move(name)) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::defaultName()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    QString desktop = env.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (desktop.isEmpty())
        desktop = env.value(QStringLiteral("DISPLAY"));
    if (desktop.isEmpty())
        desktop = QStringLiteral("console");
    desktop.replace(u'/', u'_');
    return QStringLiteral("glimmerscope-%1-%2").arg(::getuid()).arg(desktop);
}

bool InstanceChannel::claim()
{
    // In the user's own runtime folder where there is one, so no other user
    // can take the name first.
    QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    m_claim = std::make_unique<QLockFile>(folder + u'/' + m_name + QStringLiteral(".lock"));
    m_claim->setStaleLockTime(0); // stale only when its process is gone, never by age
    return m_claim->tryLock(0);
}

bool InstanceChannel::askRunningCopyToRaise(int waitMs) const
{
    QLocalSocket socket;
    const QDeadlineTimer deadline(waitMs);
    // A copy in its splash may not listen yet: try again until the deadline.
    for (;;) {
        socket.connectToServer(m_name);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(RaiseRequest);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool InstanceChannel::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left behind by a copy that crashed: nobody answers on it.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith("raise"))
                    Q_EMIT raiseRequested();
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return true;
}
