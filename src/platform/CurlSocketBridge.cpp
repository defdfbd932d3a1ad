#include "CurlSocketBridge.h"

#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

struct CurlSocketBridge::SocketWatch
{
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
    bool wantRead = false;
    bool wantWrite = false;
    quint64 transfer = 0; // whose socket it is
};

namespace {

// Notifiers are deleted later because libcurl may drop a socket while we are
// inside that socket's own activation.
void retire(std::unique_ptr<QSocketNotifier> &notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}

} // namespace

CurlSocketBridge::CurlSocketBridge(std::function<void(qintptr, int)> act, std::function<void(quint64)> heard,
                                   QObject *parent)
    : QObject(parent), m_act(std::move(act)), m_heard(std::move(heard)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { m_act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlSocketBridge::~CurlSocketBridge()
{
    for (auto &[fd, watch] : m_sockets) {
        retire(watch->read);
        retire(watch->write);
    }
}

void CurlSocketBridge::watch(qintptr fd, int what, quint64 owner)
{
    if (what == CURL_POLL_REMOVE) {
        auto it = m_sockets.find(fd);
        if (it != m_sockets.end()) {
            retire(it->second->read);
            retire(it->second->write);
            m_sockets.erase(it);
        }
        return;
    }
    std::unique_ptr<SocketWatch> &watch = m_sockets[fd];
    if (!watch)
        watch = std::make_unique<SocketWatch>();
    if (owner)
        watch->transfer = owner;
    watch->wantRead = what & CURL_POLL_IN;
    watch->wantWrite = what & CURL_POLL_OUT;
    if (watch->wantRead && !watch->read) {
        watch->read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(watch->read.get(), &QSocketNotifier::activated, this, [this, fd] {
            const auto it = m_sockets.find(fd);
            if (it != m_sockets.end())
                m_heard(it->second->transfer);
            m_act(fd, CURL_CSELECT_IN);
        });
    }
    if (watch->wantWrite && !watch->write) {
        watch->write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        connect(watch->write.get(), &QSocketNotifier::activated, this, [this, fd] { m_act(fd, CURL_CSELECT_OUT); });
    }
    if (watch->read)
        watch->read->setEnabled(watch->wantRead);
    if (watch->write)
        watch->write->setEnabled(watch->wantWrite);
}

void CurlSocketBridge::setTimeout(long timeoutMs)
{
    if (timeoutMs < 0)
        m_timer->stop();
    else
        m_timer->start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
}

void CurlSocketBridge::hold(qintptr fd)
{
    auto it = m_sockets.find(fd);
    if (it == m_sockets.end())
        return;
    if (it->second->read)
        it->second->read->setEnabled(false);
    if (it->second->write)
        it->second->write->setEnabled(false);
}

void CurlSocketBridge::resume(qintptr fd)
{
    auto it = m_sockets.find(fd);
    if (it == m_sockets.end())
        return;
    if (it->second->read)
        it->second->read->setEnabled(it->second->wantRead);
    if (it->second->write)
        it->second->write->setEnabled(it->second->wantWrite);
}
