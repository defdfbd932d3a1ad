#pragma once

#include "CertificateReasons.h"

#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class CurlSocketBridge;

// The program's HTTP engine: libcurl's multi interface run by the Qt event loop
// of the thread that uses it (socket notifiers and one timer), so any number of
// downloads proceed together without blocking the user interface and without a
// thread. One driver serves a whole thread; each transfer is one HTTP/1.0 GET
// whose request carries exactly the header lines the caller lists, and whose
// response is handed back raw (header lines, body pieces) for the caller to
// judge. Redirects are never followed here.
class CurlMultiDriver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurlMultiDriver)

public:
    struct Request
    {
        // scheme://host[:port]/path?query without user name or fragment; sent
        // unchanged (no dot-segment clean-up).
        QByteArray url;
        // When set, the request line carries these bytes in place of what
        // libcurl would make of url (which re-encodes blanks and non-ASCII
        // bytes of the path); url then only says where to connect. Must hold
        // no CR, LF or NUL.
        QByteArray target;
        // Plain HTTP proxy; an empty host means a direct connection.
        QByteArray proxyHost;
        int proxyPort = 80;
        // Sent in this order and nothing else: no Accept, User-Agent,
        // Connection or Proxy-Connection lines of libcurl's own.
        QList<QByteArray> headers;
        // For a proxy only: after `headers` in a request to a plain proxy, or
        // on the CONNECT that tunnels an https request (never inside it).
        QList<QByteArray> proxyHeaders;
        // DNS, TCP and TLS (and the proxy tunnel) must finish within this.
        int connectTimeoutMs = 30000;
        // Once connected, the transfer fails when no byte arrives for this long
        // (counted from the last byte received, also within a header line).
        int stallTimeoutMs = 60000;
        // A PEM file of certificate authorities trusted besides the system's.
        QByteArray extraCaFile;
        // The SHA-256 digest of a certificate the user trusts for this
        // address: accepted as it is, whatever the usual check says of it.
        QByteArray pinnedCertificateSha256;
        // Set: the server's login challenge is answered with Digest
        // credentials (the request goes out without any, as the challenge
        // must come first).
        bool digestLogin = false;
        QByteArray user;
        QByteArray password;
    };

    struct Result
    {
        enum class Kind {
            Ok,              // the server closed the connection after the response
            Stopped,         // a handler callback asked to stop
            ResolveFailed,   // the host (or proxy) name did not resolve
            ConnectFailed,   // the TCP connection was not made; see systemError
            ConnectTimedOut, // the connection phase ran out of time
            InvalidRequest,  // the address could not even be tried
            Stalled,         // no byte for stallTimeoutMs after connecting
            HeaderTooLarge,  // a header line or the whole header beyond libcurl's limits
            TlsFailed,       // handshake failed; certificateRejected tells why
            NetworkError,    // a send or receive failed; see systemError
            Failed,          // anything else; message says what
        };
        Kind kind = Kind::Ok;
        int systemError = 0; // errno of the failed socket call, when known
        bool certificateRejected = false;
        // For a rejected certificate: why, and which one (its SHA-256
        // digest), when the handshake got as far as the server's certificate.
        CertificateReasons certificateReasons;
        QByteArray certificateSha256;
        QString message; // libcurl's explanation of the failure
    };

    // Receives the events of one transfer. The callbacks run on the driver's
    // thread; onHeaderLine and onBodyData may call cancel() or even destroy
    // the handler's owner, after which the driver calls nothing more.
    class Handler
    {
    public:
        // One response line with its line end (status line first, then the
        // header lines, then the empty line). False stops the transfer.
        virtual bool onHeaderLine(const QByteArray &line) = 0;
        // False stops the transfer.
        virtual bool onBodyData(const char *data, qsizetype size) = 0;
        // The transfer has ended (not called after cancel()). Runs outside any
        // libcurl call, so it may start new transfers and open dialogs.
        virtual void onFinished(const Result &result) = 0;

    protected:
        ~Handler() = default;
    };

    using TransferId = quint64;

    // The driver of the calling thread, made on first use. On the
    // application's thread it belongs to the application object.
    static CurlMultiDriver &forCurrentThread();

    ~CurlMultiDriver() override;

    // Begins a transfer; its end is always reported later from the event
    // loop, never from within this call.
    TransferId start(const Request &request, Handler *handler);
    // Stops a transfer at once: its connection is closed and its handler is
    // not called again. Unknown or ended transfers are ignored.
    void cancel(TransferId id);

private:
    struct Transfer;

    explicit CurlMultiDriver(QObject *parent);

    // libcurl's callbacks, reached through the C trampolines in the .cpp.
    void onSocket(void *easy, qintptr fd, int what);
    void noteActivity(TransferId id);
    static size_t handOver(void *user, size_t length, const std::function<bool(Handler *)> &deliver);
    static size_t headerTrampoline(char *data, size_t size, size_t count, void *user);
    static size_t bodyTrampoline(char *data, size_t size, size_t count, void *user);
    static int prereqTrampoline(void *user, char *, char *, int, int);

    void socketAction(qintptr fd, int events);
    void afterCurl();
    void addNow(Transfer *t);
    void removeFromMulti(Transfer *t);
    void finish(std::unique_ptr<Transfer> t, const Result &result);
    void checkStall(Transfer *t);
    Result classify(Transfer *t, int code) const;

    void *m_multi = nullptr; // CURLM
    std::unique_ptr<CurlSocketBridge> m_bridge;
    std::unordered_map<TransferId, std::unique_ptr<Transfer>> m_transfers;
    TransferId m_nextId = 1;
    int m_depth = 0; // >0 while inside a libcurl call
    bool m_closing = false;
    std::vector<TransferId> m_toAdd;                    // started during a libcurl call
    std::vector<std::unique_ptr<Transfer>> m_cancelled; // cancelled during a libcurl call
    struct PendingEvent
    {
        qintptr fd;
        int events;
    };
    std::vector<PendingEvent> m_pending; // events that arrived during a libcurl call
};
