#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <unordered_map>

class QTimer;

// libcurl's sockets and its one timer, watched by the Qt event loop of the
// thread that owns the bridge: a socket ready for what libcurl waits for, or
// the timer running out, becomes one call of the action given at
// construction, which the driver hands on to curl_multi_socket_action.
class CurlSocketBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurlSocketBridge)

public:
    // act(socket, events): a socket (CURL_SOCKET_TIMEOUT for the timer) and
    // the CURL_CSELECT_ bits it is ready for. heard(owner): bytes have arrived
    // on a socket of the transfer `owner`, before act is called for them.
    CurlSocketBridge(std::function<void(qintptr, int)> act, std::function<void(quint64)> heard, QObject *parent);
    ~CurlSocketBridge() override;

    // libcurl's socket callback: what (a CURL_POLL_ value) to wait for on the
    // socket, for the transfer `owner` (0: unknown, the last one stays).
    void watch(qintptr fd, int what, quint64 owner);
    // libcurl's timer callback: a negative time stops the timer.
    void setTimeout(long timeoutMs);

    // Quietens the socket while an event of it waits for libcurl to be free,
    // and listens again for what libcurl wants of it.
    void hold(qintptr fd);
    void resume(qintptr fd);

private:
    struct SocketWatch;

    std::function<void(qintptr, int)> m_act;
    std::function<void(quint64)> m_heard;
    std::unordered_map<qintptr, std::unique_ptr<SocketWatch>> m_sockets;
    QTimer *m_timer = nullptr;
};
