#include "InstanceChannel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcessEnvironment>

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

bool InstanceChannel::askRunningCopyToRaise() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(1000))
        return false;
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
