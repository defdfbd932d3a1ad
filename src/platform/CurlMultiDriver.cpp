#include "CurlMultiDriver.h"

#include "TlsPeerCheck.h"

#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

struct CurlMultiDriver::Transfer
{
    TransferId id = 0;
    CURL *easy = nullptr;
    Handler *handler = nullptr;
    curl_slist *headers = nullptr;
    curl_slist *proxyHeaders = nullptr;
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
    std::unique_ptr<TlsPeerCheck> tlsCheck; // for https

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        curl_slist_free_all(proxyHeaders);
        stallTimer->stop();
        QObject::disconnect(stallTimer, nullptr, nullptr, nullptr);
        stallTimer->deleteLater();
    }
};

struct CurlMultiDriver::SocketWatch
{
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
    bool wantRead = false;
    bool wantWrite = false;
    TransferId transfer = 0; // whose socket it is
};

namespace {

CURLM *multiOf(void *p)
{
    return static_cast<CURLM *>(p);
}

curl_slist *toList(const QList<QByteArray> &lines)
{
    curl_slist *list = nullptr;
    for (const QByteArray &line : lines)
        list = curl_slist_append(list, line.constData());
    return list;
}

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

CurlMultiDriver::CurlMultiDriver(QObject *parent) : QObject(parent), m_multi(curl_multi_init())
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { socketAction(CURL_SOCKET_TIMEOUT, 0); });

    CURLM *multi = multiOf(m_multi);
    curl_multi_setopt(
        multi, CURLMOPT_SOCKETFUNCTION, +[](CURL *easy, curl_socket_t s, int what, void *self, void *) {
            static_cast<CurlMultiDriver *>(self)->onSocket(easy, s, what);
            return 0;
        });
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(
        multi, CURLMOPT_TIMERFUNCTION, +[](CURLM *, long timeoutMs, void *self) {
            static_cast<CurlMultiDriver *>(self)->onTimerRequest(timeoutMs);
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
    curl_multi_cleanup(multiOf(m_multi));
    for (auto &[fd, watch] : m_sockets) {
        retire(watch->read);
        retire(watch->write);
    }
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

    // An empty entry removes the line libcurl would add itself; a "Host:"
    // entry first lets the real Host line go out where the caller lists it.
    QList<QByteArray> headers{QByteArrayLiteral("Host:")};
    headers += request.headers;
    headers += QByteArrayLiteral("Proxy-Connection:");
    QList<QByteArray> proxyHeaders = request.proxyHeaders;
    proxyHeaders += QByteArrayLiteral("Proxy-Connection:");
    t->headers = toList(headers);
    t->proxyHeaders = toList(proxyHeaders);

    CURL *e = t->easy;
    curl_easy_setopt(e, CURLOPT_PRIVATE, raw);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_URL, request.url.constData());
    if (!request.target.isEmpty())
        curl_easy_setopt(e, CURLOPT_REQUEST_TARGET, request.target.constData()); // copied by libcurl
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // The body runs until the server closes, whatever length it announced.
    curl_easy_setopt(e, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_HEADEROPT, long(CURLHEADER_SEPARATE));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_PROXYHEADER, t->proxyHeaders);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.extraCaFile.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, request.extraCaFile.constData()); // the folder of the system's stays
    if (request.url.startsWith("https:")) {
        const QByteArray host = QUrl(QString::fromUtf8(request.url)).host().toUtf8();
        t->tlsCheck = std::make_unique<TlsPeerCheck>(host, request.pinnedCertificateSha256);
        if (curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &CurlMultiDriver::sslContextTrampoline) == CURLE_OK) {
            curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, t->tlsCheck.get());
            // The check above holds the name too; for a pinned certificate the
            // pin stands in for it.
            if (!request.pinnedCertificateSha256.isEmpty())
                curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
        }
        // A resumed session skips the certificate check, and a pin the user
        // has removed since must not live on in one.
        curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }
    if (request.digestLogin) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, long(CURLAUTH_DIGEST));
        curl_easy_setopt(e, CURLOPT_USERNAME, request.user.constData()); // copied by libcurl
        curl_easy_setopt(e, CURLOPT_PASSWORD, request.password.constData());
    }
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    // The settings decide about proxies, never the environment.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    if (request.proxyHost.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    } else {
        QByteArray host = request.proxyHost;
        if (host.contains(':') && !host.startsWith('['))
            host = '[' + host + ']';
        const QByteArray proxy = "http://" + host;
        curl_easy_setopt(e, CURLOPT_PROXY, proxy.constData()); // copied by libcurl
        curl_easy_setopt(e, CURLOPT_PROXYPORT, long(request.proxyPort));
    }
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
    Transfer *owner = nullptr;
    if (easy && curl_easy_getinfo(static_cast<CURL *>(easy), CURLINFO_PRIVATE, &owner) == CURLE_OK && owner)
        watch->transfer = owner->id;
    watch->wantRead = what & CURL_POLL_IN;
    watch->wantWrite = what & CURL_POLL_OUT;
    if (watch->wantRead && !watch->read) {
        watch->read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(watch->read.get(), &QSocketNotifier::activated, this, [this, fd] {
            noteActivity(fd);
            socketAction(fd, CURL_CSELECT_IN);
        });
    }
    if (watch->wantWrite && !watch->write) {
        watch->write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        connect(watch->write.get(), &QSocketNotifier::activated, this,
                [this, fd] { socketAction(fd, CURL_CSELECT_OUT); });
    }
    if (watch->read)
        watch->read->setEnabled(watch->wantRead);
    if (watch->write)
        watch->write->setEnabled(watch->wantWrite);
}

// Bytes have arrived on the socket. libcurl hands header bytes over only by
// whole lines, so a header that trickles in would otherwise look like silence.
void CurlMultiDriver::noteActivity(qintptr fd)
{
    const auto watch = m_sockets.find(fd);
    if (watch == m_sockets.end())
        return;
    const auto it = m_transfers.find(watch->second->transfer);
    if (it != m_transfers.end())
        it->second->lastActivity.restart();
}

void CurlMultiDriver::onTimerRequest(long timeoutMs)
{
    if (timeoutMs < 0)
        m_timer->stop();
    else
        m_timer->start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
}

void CurlMultiDriver::socketAction(qintptr fd, int events)
{
    if (m_closing)
        return;
    if (m_depth > 0) {
        // Only reachable when a callback runs a nested event loop: park the
        // event (and quieten its notifier) until libcurl is free again.
        if (fd != CURL_SOCKET_TIMEOUT) {
            auto it = m_sockets.find(fd);
            if (it != m_sockets.end()) {
                if (it->second->read)
                    it->second->read->setEnabled(false);
                if (it->second->write)
                    it->second->write->setEnabled(false);
            }
        }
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
            auto it = m_sockets.find(p.fd);
            if (it != m_sockets.end()) {
                if (it->second->read)
                    it->second->read->setEnabled(it->second->wantRead);
                if (it->second->write)
                    it->second->write->setEnabled(it->second->wantWrite);
            }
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
    using Kind = Result::Kind;
    Result r;
    const auto curlCode = CURLcode(code);
    r.message = QString::fromUtf8(t->error[0] ? t->error : curl_easy_strerror(curlCode)).trimmed();
    long osError = 0;
    curl_easy_getinfo(t->easy, CURLINFO_OS_ERRNO, &osError);
    r.systemError = int(osError);
    switch (curlCode) {
    case CURLE_OK:
        r.kind = Kind::Ok;
        r.message.clear();
        break;
    case CURLE_WRITE_ERROR:
        r.kind = t->stoppedByHandler ? Kind::Stopped : Kind::Failed;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        r.kind = Kind::ResolveFailed;
        break;
    case CURLE_COULDNT_CONNECT:
        r.kind = Kind::ConnectFailed;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        r.kind = t->connected ? Kind::Stalled : Kind::ConnectTimedOut;
        break;
    case CURLE_URL_MALFORMAT:
        r.kind = Kind::InvalidRequest;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        r.kind = Kind::TlsFailed;
        r.certificateRejected = true;
        if (t->tlsCheck && !t->tlsCheck->peerSha256().isEmpty()) {
            r.certificateSha256 = t->tlsCheck->peerSha256();
            r.certificateProblem =
                t->tlsCheck->problem() == CertificateProblem::None ? CertificateProblem::Other : t->tlsCheck->problem();
        }
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        r.kind = Kind::TlsFailed;
        break;
    case CURLE_OUT_OF_MEMORY:
        // libcurl refuses a header line longer than its limit this way.
        r.kind = t->bodyStarted ? Kind::Failed : Kind::HeaderTooLarge;
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        r.kind = !t->bodyStarted && r.message.contains(QLatin1String("response headers"), Qt::CaseInsensitive)
                     ? Kind::HeaderTooLarge
                     : Kind::NetworkError;
        break;
    default:
        r.kind = Kind::Failed;
        break;
    }
    return r;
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

int CurlMultiDriver::sslContextTrampoline(void *, void *sslContext, void *user)
{
    static_cast<TlsPeerCheck *>(user)->install(sslContext);
    return CURLE_OK;
}
