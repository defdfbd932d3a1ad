#include "CurlMultiDriver.h"

#include "CurlRequestOptions.h"
#include "CurlResultMapping.h"
#include "CurlSocketBridge.h"
#include "TlsPeerCheck.h"

#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <curl/curl.h>

#include <mutex>

struct CurlMultiDriver::Transfer
{
    TransferId id = 0;
    CURL *easy = nullptr;
    Handler *handler = nullptr;
    CurlRequestOptions options; // the handle points into them; freed after its clean-up
    char error[CURL_ERROR_SIZE] = {};
    int stallTimeoutMs = 0;
    QTimer *stallTimer = new QTimer; // may be the very sender that ends the transfer
    QElapsedTimer lastActivity;
    bool connected = false;
    bool bodyStarted = false;
    bool inMulti = false;
    bool done = false;      // libcurl has finished with it; waiting to be reported
    bool cancelled = false; // the caller wants nothing more from it
    bool stoppedByHandler = false;

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        stallTimer->stop();
        QObject::disconnect(stallTimer, nullptr, nullptr, nullptr);
        stallTimer->deleteLater();
    }
};

namespace {

CURLM *multiOf(void *p)
{
    return static_cast<CURLM *>(p);
}

} // namespace

CurlMultiDriver &CurlMultiDriver::forCurrentThread()
{
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    thread_local QPointer<CurlMultiDriver> driver;
    thread_local std::unique_ptr<CurlMultiDriver> ownedByThread;
    if (!driver) {
        QCoreApplication *app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread()) {
            driver = new CurlMultiDriver(app);
        } else {
            ownedByThread.reset(new CurlMultiDriver(nullptr));
            driver = ownedByThread.get();
        }
    }
    return *driver;
}

CurlMultiDriver::CurlMultiDriver(QObject *parent)
    : QObject(parent), m_multi(curl_multi_init()),
      m_bridge(std::make_unique<CurlSocketBridge>([this](qintptr fd, int events) { socketAction(fd, events); },
                                                  [this](TransferId id) { noteActivity(id); }, nullptr))
{
    CURLM *multi = multiOf(m_multi);
    curl_multi_setopt(
        multi, CURLMOPT_SOCKETFUNCTION, +[](CURL *easy, curl_socket_t s, int what, void *self, void *) {
            static_cast<CurlMultiDriver *>(self)->onSocket(easy, s, what);
            return 0;
        });
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(
        multi, CURLMOPT_TIMERFUNCTION, +[](CURLM *, long timeoutMs, void *self) {
            static_cast<CurlMultiDriver *>(self)->m_bridge->setTimeout(timeoutMs);
            return 0;
        });
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
}

CurlMultiDriver::~CurlMultiDriver()
{
    m_closing = true;
    for (auto &[id, t] : m_transfers)
        removeFromMulti(t.get());
    m_transfers.clear();
    curl_multi_cleanup(multiOf(m_multi)); // still tells the bridge which sockets go
}

CurlMultiDriver::TransferId CurlMultiDriver::start(const Request &request, Handler *handler)
{
    auto t = std::make_unique<Transfer>();
    t->id = m_nextId++;
    t->handler = handler;
    t->stallTimeoutMs = request.stallTimeoutMs;
    t->easy = curl_easy_init();
    t->stallTimer->setSingleShot(true);
    Transfer *raw = t.get();
    connect(t->stallTimer, &QTimer::timeout, this, [this, raw] { checkStall(raw); });

    CURL *e = t->easy;
    t->options.apply(e, request);
    curl_easy_setopt(e, CURLOPT_PRIVATE, raw);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlMultiDriver::headerTrampoline);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, raw);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlMultiDriver::bodyTrampoline);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, raw);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &CurlMultiDriver::prereqTrampoline);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, raw);

    const TransferId id = t->id;
    m_transfers.emplace(id, std::move(t));
    if (m_depth > 0)
        m_toAdd.push_back(id); // libcurl refuses new handles from inside its callbacks
    else
        addNow(raw);
    return id;
}

void CurlMultiDriver::addNow(Transfer *t)
{
    if (curl_multi_add_handle(multiOf(m_multi), t->easy) == CURLM_OK) {
        t->inMulti = true;
        return;
    }
    // Still reported from the event loop, as every other end is.
    const TransferId id = t->id;
    QTimer::singleShot(0, this, [this, id] {
        auto it = m_transfers.find(id);
        if (it == m_transfers.end())
            return;
        Result r;
        r.kind = Result::Kind::Failed;
        r.message = QStringLiteral("Cannot start the transfer");
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        m_transfers.erase(it);
        finish(std::move(transfer), r);
    });
}

void CurlMultiDriver::cancel(TransferId id)
{
    auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    m_transfers.erase(it);
    t->cancelled = true;
    t->handler = nullptr;
    t->stallTimer->stop();
    if (m_depth == 0) {
        removeFromMulti(t.get());
        return;
    }
    // libcurl is inside one of this transfer's callbacks (or another's): the
    // handle goes once that call has returned.
    m_cancelled.push_back(std::move(t));
}

void CurlMultiDriver::removeFromMulti(Transfer *t)
{
    if (!t->inMulti)
        return;
    t->inMulti = false;
    curl_multi_remove_handle(multiOf(m_multi), t->easy);
}

void CurlMultiDriver::onSocket(void *easy, qintptr fd, int what)
{
    Transfer *owner = nullptr;
    if (easy && what != CURL_POLL_REMOVE)
        curl_easy_getinfo(static_cast<CURL *>(easy), CURLINFO_PRIVATE, &owner);
    m_bridge->watch(fd, what, owner ? owner->id : 0);
}

// Bytes have arrived on the socket. libcurl hands header bytes over only by
// whole lines, so a header that trickles in would otherwise look like silence.
void CurlMultiDriver::noteActivity(TransferId id)
{
    const auto it = m_transfers.find(id);
    if (it != m_transfers.end())
        it->second->lastActivity.restart();
}

void CurlMultiDriver::socketAction(qintptr fd, int events)
{
    if (m_closing)
        return;
    if (m_depth > 0) {
        // Only reachable when a callback runs a nested event loop: park the
        // event (and quieten its notifier) until libcurl is free again.
        if (fd != CURL_SOCKET_TIMEOUT)
            m_bridge->hold(fd);
        m_pending.push_back({fd, events});
        return;
    }
    int running = 0;
    ++m_depth;
    curl_multi_socket_action(multiOf(m_multi), curl_socket_t(fd), events, &running);
    --m_depth;
    afterCurl();
}

void CurlMultiDriver::afterCurl()
{
    std::vector<std::pair<TransferId, Result>> ended;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(multiOf(m_multi), &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        Transfer *t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        if (!t || t->cancelled || t->done)
            continue;
        const int code = msg->data.result;
        t->done = true;
        t->stallTimer->stop();
        ended.emplace_back(t->id, classify(t, code));
        removeFromMulti(t);
    }

    for (auto &t : m_cancelled)
        removeFromMulti(t.get());
    m_cancelled.clear();

    std::vector<TransferId> toAdd;
    toAdd.swap(m_toAdd);
    for (TransferId id : toAdd) {
        auto it = m_transfers.find(id);
        if (it != m_transfers.end())
            addNow(it->second.get());
    }

    // One at a time, looking each up again: a handler may cancel the others.
    for (auto &[id, result] : ended) {
        auto it = m_transfers.find(id);
        if (it == m_transfers.end())
            continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        m_transfers.erase(it);
        finish(std::move(t), result);
    }

    if (m_depth == 0 && !m_pending.empty()) {
        std::vector<PendingEvent> pending;
        pending.swap(m_pending);
        for (const PendingEvent &p : pending) {
            m_bridge->resume(p.fd);
            socketAction(p.fd, p.events);
        }
    }
}

void CurlMultiDriver::finish(std::unique_ptr<Transfer> t, const Result &result)
{
    removeFromMulti(t.get());
    Handler *handler = t->handler;
    t.reset(); // the handler may start its next transfer right away
    if (handler)
        handler->onFinished(result);
}

void CurlMultiDriver::checkStall(Transfer *t)
{
    const qint64 idle = t->lastActivity.elapsed();
    if (idle < t->stallTimeoutMs) {
        t->stallTimer->start(int(t->stallTimeoutMs - idle));
        return;
    }
    if (m_depth > 0) {
        t->stallTimer->start(10);
        return;
    }
    auto it = m_transfers.find(t->id);
    if (it == m_transfers.end())
        return;
    std::unique_ptr<Transfer> owned = std::move(it->second);
    m_transfers.erase(it);
    Result r;
    r.kind = Result::Kind::Stalled;
    r.message = QStringLiteral("No data for %1 ms").arg(owned->stallTimeoutMs);
    finish(std::move(owned), r);
}

CurlMultiDriver::Result CurlMultiDriver::classify(Transfer *t, int code) const
{
    CurlResultMapping::Facts facts;
    facts.message = QString::fromUtf8(t->error[0] ? t->error : curl_easy_strerror(CURLcode(code)));
    long osError = 0;
    curl_easy_getinfo(t->easy, CURLINFO_OS_ERRNO, &osError);
    facts.systemError = int(osError);
    facts.connected = t->connected;
    facts.bodyStarted = t->bodyStarted;
    facts.stoppedByHandler = t->stoppedByHandler;
    if (const TlsPeerCheck *check = t->options.tlsCheck()) {
        facts.peerSha256 = check->peerSha256();
        facts.peerReasons = check->reasons();
    }
    return CurlResultMapping::fromCode(code, facts);
}

size_t CurlMultiDriver::handOver(void *user, size_t length, const std::function<bool(Handler *)> &deliver)
{
    // Returning anything but the length makes libcurl end the transfer.
    auto *t = static_cast<Transfer *>(user);
    if (t->cancelled || !t->handler)
        return 0;
    t->lastActivity.restart();
    if (length == 0)
        return 0;
    const bool goOn = deliver(t->handler);
    if (t->cancelled)
        return 0;
    if (!goOn) {
        t->stoppedByHandler = true;
        return 0;
    }
    return length;
}

size_t CurlMultiDriver::headerTrampoline(char *data, size_t size, size_t count, void *user)
{
    const size_t length = size * count;
    return handOver(user, length, [&](Handler *h) { return h->onHeaderLine(QByteArray(data, qsizetype(length))); });
}

size_t CurlMultiDriver::bodyTrampoline(char *data, size_t size, size_t count, void *user)
{
    const size_t length = size * count;
    static_cast<Transfer *>(user)->bodyStarted = true;
    return handOver(user, length, [&](Handler *h) { return h->onBodyData(data, qsizetype(length)); });
}

int CurlMultiDriver::prereqTrampoline(void *user, char *, char *, int, int)
{
    auto *t = static_cast<Transfer *>(user);
    t->connected = true;
    t->lastActivity.restart();
    if (t->stallTimeoutMs > 0)
        t->stallTimer->start(t->stallTimeoutMs);
    return CURL_PREREQFUNC_OK;
}
