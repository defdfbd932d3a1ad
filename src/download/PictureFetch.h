#pragma once

#include "CertificateReasons.h"
#include "CurlMultiDriver.h"
#include "FetchFailure.h"
#include "FetchProxy.h"
#include "MultipartStreamParser.h"
#include "ResponseHead.h"
#include "SettingsFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

// Downloads one camlet picture over HTTP into a file while the interface stays
// live: the download unit of a viewer window and of the editor's preview.
// Everything runs on the owner's thread; the events arrive as signals:
//  - statusText: every text for the owner's status line ("Connecting...", the
//    progress texts, and the status text of a failure); progress is true for
//    the byte counts, which an owner may show less often than they come;
//  - documentEnd: the whole body of a good response is in the file (flushed);
//    at most once per download and never for an aborted one;
//  - frameArrived: a picture of a stream, when every frame is asked for
//    (see setStreamEveryFrame);
//  - finished: the download has ended, after documentEnd if there was one.
//    The unit is idle again by then, so the slot may start the next download
//    or delete the unit.
class PictureFetch final : public QObject, private CurlMultiDriver::Handler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureFetch)

public:
    static constexpr int MaxRedirects = 20;
    // No camlet picture comes anywhere near this; a server that sends more (or
    // never stops) would otherwise fill the disk and then the memory of the
    // window that reads the picture.
    static constexpr qint64 DefaultMaxBodyBytes = qint64(64) * 1024 * 1024;

    explicit PictureFetch(QObject *parent = nullptr, const QString &settingsFile = SettingsFile::defaultPath());
    ~PictureFetch() override;

    // Reads the proxy settings, creates the target file (empty), shows
    // "Connecting..." and sends the request; returns at once. Throws
    // SettingsError when the proxy settings cannot be read, and
    // PictureFetchError when the file cannot be created or a download is
    // already running; nothing has been started or shown then. An empty
    // target path writes no file: the body is kept in memory only (body()).
    void start(const QString &url, const QString &targetPath);
    // Ends a running download as failed ("Connection aborted on request");
    // that end is reported once control is back in the event loop.
    void abort();
    // True from start until the download has ended.
    bool isRunning() const { return m_running; }

    // The status code of the last download's final response; 0 when no
    // response came (the connection failed, or was aborted before one).
    int statusCode() const { return m_head.statusCode; }

    // The proxy part of the settings. Given once, it is used by every later
    // start instead of reading the settings file each time: many downloads
    // of one task (the camlet check) read them once.
    using ProxySettings = FetchProxy;
    // Throws SettingsError.
    static ProxySettings readProxySettings(const QString &settingsFile) { return FetchProxy::read(settingsFile); }
    void setProxySettings(const ProxySettings &proxy) { m_givenProxy = proxy; }

    // A dead server must not hold a window forever: the connection (name
    // lookup included) must be made within the first, and once connected a
    // silence longer than the second ends the download.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }

    // A body that grows past this ends the download as failed
    // (tooLargeText) and its file is deleted.
    void setMaxBodySize(qint64 bytes) { m_maxBodyBytes = bytes; }
    // "Picture larger than 64 MB" for the default limit.
    static QString tooLargeText(qint64 maxBytes) { return FetchFailure::tooLargeText(maxBytes); }

    // With this on, the body is also kept in memory as it is written to the
    // file, for an owner that takes the picture at the document end without
    // reading the file back.
    void setKeepBody(bool keep) { m_keepBody = keep; }
    // The body written so far when kept; emptied by the next start and at the
    // download's end.
    const QByteArray &body() const { return m_body; }

    // https: certificates are checked against the system's authorities and
    // those in this PEM file (for a private camera network, and for tests).
    void setExtraCertificateAuthorities(const QString &pemFile) { m_extraCaFile = pemFile; }

    // A reply of type multipart/x-mixed-replace (an IP camera's MJPEG stream)
    // is a stream of pictures. By default its first picture is the download's
    // body: written to the file, then the transfer ends as a successful one.
    // With every frame on, the connection stays open and each picture comes
    // as frameArrived (no progress texts, nothing written to the file); the
    // stream's end, a part beyond the size cap, or the stream stall time
    // without a whole picture end the download as failed. The stall time
    // counts from the last picture (the reply's head for the first), in
    // both modes: bytes that never make a picture keep nothing alive. A
    // body of another type that begins with a boundary line and part
    // headers is read as a stream too.
    void setStreamEveryFrame(bool everyFrame) { m_everyFrame = everyFrame; }
    void setStreamStallTimeout(int ms) { m_streamStallMs = ms; }
    // Milliseconds since the stream last sent a byte (its head, before any);
    // -1 when no stream is being read.
    qint64 streamSilenceMs() const;
    // A whole download, from start to its end, takes at most this long, or
    // it fails (transferTooLongText); 0, the default: no such limit.
    void setTransferLimit(int ms) { m_transferLimitMs = ms; }
    // The most bytes a stream held for its parts at any time since the last
    // start: the part being read and one waiting, never the stream.
    qint64 peakStreamBytes() const { return m_streamPeak; }
    // A server certificate the usual check rejected in the last download:
    // what the user needs to decide whether to trust it for the address.
    struct UntrustedCertificate
    {
        QString host; // as the address names it, lower case
        int port = 0;
        CertificateReasons reasons;
        QByteArray sha256; // empty when no certificate was rejected
        // The certificate the user trusted for the address before, when
        // another one came: empty on a first visit.
        QByteArray pinnedSha256;

        bool isValid() const { return !sha256.isEmpty(); }
    };
    UntrustedCertificate untrustedCertificate() const { return m_untrusted; }

    // The text the status line shows for a failure text.
    static QString statusTextFor(const QString &failureText) { return FetchFailure::statusTextFor(failureText); }

    // What kind of failure ended the last download, for callers that judge a
    // server rather than show a status line (the camlet check).
    using FailureKind = FetchFailure::Kind;
    FailureKind failureKind() const { return m_failureKind; }
    // The last response's reason phrase (empty before one); its code is statusCode().
    QString reasonPhrase() const { return m_head.reason; }
    // The last response's Retry-After value as sent; empty when it had none.
    QByteArray retryAfter() const { return m_head.retryAfter; }

Q_SIGNALS:
    void statusText(const QString &text, bool progress = false);
    void documentEnd();
    // A picture of a stream, in every-frame mode; the download goes on.
    void frameArrived(const QByteArray &jpeg);
    void finished(bool success, const QString &failureText);

private:
    static constexpr int DefaultConnectTimeoutMs = 30'000;
    static constexpr int DefaultStallTimeoutMs = 60'000;
    static constexpr int DefaultStreamStallTimeoutMs = 30'000;

    // Challenge: a login challenge libcurl answers itself on a new request.
    // DigestRetry: the server wants Digest; the download starts again with it.
    enum class Verdict { Pending, Body, Redirect, Challenge, DigestRetry, Failed };

    void applyProxySettings();
    void sendRequest(const QString &url);
    void resetResponse();
    bool onHeaderLine(const QByteArray &line) override;
    bool onHeadEnd();
    bool onBodyData(const char *data, qsizetype size) override;
    bool onPlainData(const char *data, qsizetype size);
    bool onSniffedData(const char *data, qsizetype size);
    bool startStream(const QByteArray &boundary);
    bool onStreamData(const char *data, qsizetype size);
    void streamStalled();
    void transferTooLong();
    // Stops the transfer in the driver; the fetch ends through its caller.
    void cancelTransfer();
    void onFinished(const CurlMultiDriver::Result &result) override;
    void fail(const QString &failureText);
    void failAs(FailureKind kind, const QString &failureText)
    {
        m_failureKind = kind;
        fail(failureText);
    }
    void failAs(const FetchFailure &failure) { failAs(failure.kind, failure.text); }
    void end(bool success);
    void endLater(bool success);

    QString m_settingsFile;
    std::optional<ProxySettings> m_givenProxy;
    FetchProxy m_proxy{false, {}, QStringLiteral("80"), {}, {}}; // the server empty: none
    int m_connectTimeoutMs = DefaultConnectTimeoutMs;
    int m_stallTimeoutMs = DefaultStallTimeoutMs;
    qint64 m_maxBodyBytes = DefaultMaxBodyBytes;
    QString m_extraCaFile;

    std::unique_ptr<QFile> m_file; // none when the body is kept in memory only
    bool m_running = false;
    QPointer<CurlMultiDriver> m_driver;
    quint64 m_generation = 0;
    bool m_endQueued = false;
    CurlMultiDriver::TransferId m_transfer = 0;
    QString m_currentUrl;
    QByteArray m_pinnedSha256; // the pin of the current request's address
    int m_redirects = 0;
    qint64 m_received = 0;
    bool m_keepBody = false;
    QByteArray m_body;
    QString m_failureText;
    bool m_failed = false; // the failure text may be empty (a bare status line)
    bool m_removeFile = false;
    bool m_aborted = false;
    bool m_ending = false;

    // The response being read.
    Verdict m_verdict = Verdict::Pending;
    ResponseHead m_head;
    FailureKind m_failureKind = FailureKind::None;

    // The stream being read, when the reply is one.
    std::unique_ptr<MultipartStreamParser> m_stream;
    bool m_everyFrame = false;
    bool m_firstFrameTaken = false;
    qint64 m_streamPeak = 0;
    int m_streamStallMs = DefaultStreamStallTimeoutMs;
    QTimer m_streamStall;             // runs from the last picture
    QElapsedTimer m_streamData;       // since the stream's last byte
    bool m_partsSincePicture = false; // parts that were no picture came since the last one
    bool m_sniffing = false;          // the body's start may yet show it is a stream
    QByteArray m_sniffed;
    int m_transferLimitMs = 0;
    QTimer m_transferLimit;
    // Logins and certificates.
    bool m_digestLogin = false;    // the request answers a Digest challenge
    bool m_hasCredentials = false; // the address carries a user name
    int m_challenges = 0;          // login challenges libcurl took up in this request
    QString m_challengeReason;
    QString m_loginHost; // host:port, for the memory of hosts that want Digest
    UntrustedCertificate m_untrusted;
};
