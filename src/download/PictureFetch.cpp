#include "PictureFetch.h"

#include "AuthChallenge.h"
#include "CertificatePins.h"
#include "DisplayAddress.h"
#include "DisplayText.h"
#include "PictureFetchError.h"
#include "PictureRequest.h"
#include "ReadableText.h"
#include "SettingsError.h"

#include <QDir>
#include <QPointer>

namespace {

const QString ConnectingText = QStringLiteral("Connecting...");

} // namespace

PictureFetch::PictureFetch(QObject *parent, const QString &settingsFile) : QObject(parent), m_settingsFile(settingsFile)
{
    m_streamStall.setSingleShot(true);
    connect(&m_streamStall, &QTimer::timeout, this, &PictureFetch::streamStalled);
    m_transferLimit.setSingleShot(true);
    connect(&m_transferLimit, &QTimer::timeout, this, &PictureFetch::transferTooLong);
}

PictureFetch::~PictureFetch()
{
    if (m_transfer && m_driver)
        m_driver->cancel(m_transfer);
}

void PictureFetch::start(const QString &url, const QString &targetPath)
{
    if (isRunning())
        throw PictureFetchError(QStringLiteral("A download is already running"));
    applyProxySettings();

    std::unique_ptr<QFile> file;
    if (!targetPath.isEmpty()) {
        file = std::make_unique<QFile>(targetPath);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw PictureFetchError(QStringLiteral("Cannot create file \"%1\". %2")
                                        .arg(ReadableText::cut(QDir::toNativeSeparators(targetPath)),
                                             ReadableText::cut(file->errorString())));
        }
    }
    m_file = std::move(file);
    m_running = true;
    m_body = QByteArray();
    ++m_generation;
    m_endQueued = false;
    m_aborted = false;
    m_redirects = 0;
    m_failureText.clear();
    m_failed = false;
    m_failureKind = FailureKind::None;
    m_removeFile = false;
    m_streamPeak = 0;
    m_untrusted = {};
    resetResponse();

    if (m_transferLimitMs > 0)
        m_transferLimit.start(m_transferLimitMs);
    QPointer<PictureFetch> self(this);
    Q_EMIT statusText(ConnectingText);
    if (!self || m_aborted)
        return;
    sendRequest(url);
}

void PictureFetch::applyProxySettings()
{
    FetchProxy proxy = m_givenProxy ? *m_givenProxy : FetchProxy::read(m_settingsFile);
    if (proxy.use) // else what an earlier download applied stays in force
        m_proxy = std::move(proxy);
}

void PictureFetch::resetResponse()
{
    m_verdict = Verdict::Pending;
    m_head = ResponseHead();
    m_received = 0;
    m_body.clear();
    m_stream.reset();
    m_firstFrameTaken = false;
    m_streamStall.stop();
    m_sniffing = false;
    m_sniffed = QByteArray();
}

void PictureFetch::sendRequest(const QString &url)
{
    m_currentUrl = url;
    m_pinnedSha256.clear();
    resetResponse();
    const PictureUrl u = PictureUrl::split(url);
    if (!u.isUsable()) {
        failAs(FetchFailure::ofAddress(u.flaw));
        endLater(false);
        return;
    }

    const QString host = QString::fromUtf8(u.host).toLower();
    m_loginHost = host + QLatin1Char(':') + QString::number(u.portNumber());
    m_hasCredentials = u.hasUser;
    m_digestLogin = u.hasUser && AuthChallenge::wantsDigest(m_loginHost);
    m_challenges = 0;
    std::optional<CurlMultiDriver::Request> built = PictureRequest::build(u, m_proxy, m_digestLogin);
    if (!built) {
        failAs(FetchFailure::ofAddress(PictureUrl::Flaw::Malformed)); // the proxy's port
        endLater(false);
        return;
    }
    CurlMultiDriver::Request &request = *built;
    if (u.scheme == "https") {
        try {
            request.pinnedCertificateSha256 = CertificatePins::load(m_settingsFile).pinFor(host, u.portNumber());
            m_pinnedSha256 = request.pinnedCertificateSha256;
        } catch (const SettingsError &) {
            // Without the pins the usual check alone decides, which is safe.
        }
    }
    request.connectTimeoutMs = m_connectTimeoutMs;
    request.stallTimeoutMs = m_stallTimeoutMs;
    request.extraCaFile = QFile::encodeName(m_extraCaFile);

    m_driver = &CurlMultiDriver::forCurrentThread();
    m_transfer = m_driver->start(request, this);
}

bool PictureFetch::onHeaderLine(const QByteArray &raw)
{
    const QByteArray line = ResponseHead::withoutLineEnd(raw);
    if (!m_head.statusLineSeen) {
        if (!m_head.readStatusLine(line)) {
            failAs(FailureKind::BadResponse, FetchFailure::invalidResponseText());
            return false;
        }
        if (m_verdict == Verdict::Challenge) { // the answer to libcurl's login
            m_verdict = Verdict::Pending;
            m_head.digestOffered = false;
            m_head.location.clear();
            m_head.retryAfter.clear();
            m_head.contentLength = -1;
        }
        return true;
    }
    if (m_verdict != Verdict::Pending)
        return true;
    if (!line.isEmpty()) {
        m_head.readField(line);
        return true;
    }
    return onHeadEnd();
}

bool PictureFetch::onHeadEnd()
{
    if (m_head.statusCode < 200) { // an interim answer; the real one follows
        m_head.statusLineSeen = false;
        m_head.location.clear();
        m_head.contentLength = -1;
        return true;
    }
    if (m_head.statusCode == 401 && m_head.digestOffered && m_hasCredentials) {
        if (!m_digestLogin) {
            m_verdict = Verdict::DigestRetry;
            return false;
        }
        // libcurl answers this first challenge on a new request. Another
        // one means the credentials are wrong: that is the failure, never
        // a loop.
        if (m_challenges++ == 0) {
            m_verdict = Verdict::Challenge;
            m_challengeReason = m_head.reason;
            m_head.statusLineSeen = false;
            return true;
        }
    }
    if (m_head.statusCode >= 400) {
        failAs(FailureKind::HttpStatus, m_head.reason); // possibly empty: a status line without a reason phrase
        return false;
    }
    if (!m_head.location.isEmpty()) {
        m_verdict = Verdict::Redirect;
        return false;
    }
    m_verdict = Verdict::Body;
    if (const std::optional<QByteArray> boundary = MultipartStreamParser::boundaryOf(m_head.contentType))
        return startStream(*boundary);
    m_sniffing = true;
    return true;
}

bool PictureFetch::startStream(const QByteArray &boundary)
{
    m_stream = std::make_unique<MultipartStreamParser>(boundary, m_maxBodyBytes);
    if (m_stream->error() == MultipartStreamParser::Error::BoundaryTooLong) {
        failAs(FailureKind::BadResponse, FetchFailure::boundaryTooLongText(MultipartStreamParser::MaxBoundaryLength));
        return false;
    }
    m_streamStall.start(m_streamStallMs);
    m_streamData.start();
    m_partsSincePicture = false;
    return true;
}

qint64 PictureFetch::streamSilenceMs() const
{
    return m_stream && m_streamData.isValid() ? m_streamData.elapsed() : -1;
}

// The start of a body whose type names no stream, held until it shows
// whether it is one all the same.
bool PictureFetch::onSniffedData(const char *data, qsizetype size)
{
    m_sniffed.append(data, size);
    QByteArray boundary;
    const MultipartStreamParser::Sniff found = MultipartStreamParser::sniff(m_sniffed, &boundary);
    if (found == MultipartStreamParser::Sniff::NeedMore)
        return true;
    m_sniffing = false;
    const QByteArray start = std::exchange(m_sniffed, QByteArray());
    if (found == MultipartStreamParser::Sniff::NoStream)
        return onPlainData(start.constData(), start.size());
    return startStream(boundary) && onStreamData(start.constData(), start.size());
}

bool PictureFetch::onBodyData(const char *data, qsizetype size)
{
    if (m_verdict == Verdict::Challenge)
        return true; // the text of a login challenge is no picture
    if (m_verdict != Verdict::Body || !isRunning())
        return false;
    if (m_stream)
        return onStreamData(data, size);
    if (m_sniffing)
        return onSniffedData(data, size);
    return onPlainData(data, size);
}

bool PictureFetch::onPlainData(const char *data, qsizetype size)
{
    if (size > m_maxBodyBytes - m_received) {
        failAs(FailureKind::TooLarge, FetchFailure::tooLargeText(m_maxBodyBytes));
        m_removeFile = true;
        return false;
    }
    if (m_file && m_file->write(data, size) != size) {
        fail(QStringLiteral("Cannot write the picture file: %1").arg(m_file->errorString()));
        return false;
    }
    m_received += size;
    if (m_keepBody || !m_file) {
        // Sized once from the announced length; a false one costs no more
        // than address space, and never more than a few megabytes of it.
        constexpr qint64 MostReserved = 16 * 1024 * 1024;
        if (m_body.isEmpty() && m_head.contentLength > 0)
            m_body.reserve(qsizetype(qMin(m_head.contentLength, qMin(m_maxBodyBytes, MostReserved))));
        m_body.append(data, size);
    }
    // "recieved" is spelled as the program has always shown it.
    const QString text =
        m_head.contentLength < 0
            ? QStringLiteral("%1 bytes recieved").arg(m_received)
            : QStringLiteral("%1 bytes of total %2 recieved").arg(m_received).arg(m_head.contentLength);
    QPointer<PictureFetch> self(this);
    Q_EMIT statusText(text, true);
    if (!self)
        return false;
    return !m_aborted;
}

bool PictureFetch::onStreamData(const char *data, qsizetype size)
{
    // Any byte shows the server is there; only a picture shows the stream works.
    m_streamData.start();
    while (size > 0) {
        const qsizetype took = m_stream->feed(data, size);
        data += took;
        size -= took;
        m_streamPeak = qMax(m_streamPeak, m_stream->heldBytes());
        switch (m_stream->error()) {
        case MultipartStreamParser::Error::None:
            break;
        case MultipartStreamParser::Error::PartTooLarge:
            failAs(FailureKind::TooLarge, FetchFailure::tooLargeText(m_maxBodyBytes));
            return false;
        case MultipartStreamParser::Error::HeaderTooLarge:
            failAs(FailureKind::BadResponse, FetchFailure::headerTooLargeText());
            return false;
        case MultipartStreamParser::Error::BoundaryTooLong: // refused before its first byte
            return false;
        }
        if (!m_stream->hasPart())
            continue;
        const MultipartStreamParser::Part part = m_stream->takePart();
        // Some cameras send a text part now and then; only pictures count.
        const QByteArray type = part.header("Content-Type").trimmed().toLower();
        if (part.body.isEmpty() || (!type.isEmpty() && !type.startsWith("image/"))) {
            m_partsSincePicture = true;
            continue;
        }
        m_streamStall.start(m_streamStallMs);
        m_partsSincePicture = false;
        if (!m_everyFrame) {
            if (m_file && m_file->write(part.body) != part.body.size()) {
                fail(QStringLiteral("Cannot write the picture file: %1").arg(m_file->errorString()));
                return false;
            }
            m_received = part.body.size();
            if (m_keepBody || !m_file)
                m_body = part.body;
            m_firstFrameTaken = true;
            return false; // the first picture is all this download wants
        }
        QPointer<PictureFetch> self(this);
        Q_EMIT frameArrived(part.body);
        if (!self || m_aborted || !isRunning())
            return false;
    }
    return true;
}

void PictureFetch::streamStalled()
{
    if (!isRunning() || !m_transfer || m_failed)
        return;
    cancelTransfer();
    // Parts that were no picture, or one begun that never ended: the server
    // sent, but nothing to show.
    const bool sent = m_partsSincePicture || (m_stream && m_stream->partBytes() > 0);
    failAs(FailureKind::TimedOut,
           sent ? FetchFailure::noPictureText(m_streamStallMs) : FetchFailure::noDataText(m_streamStallMs));
    endLater(false);
}

void PictureFetch::transferTooLong()
{
    if (!isRunning() || m_failed)
        return;
    cancelTransfer();
    failAs(FailureKind::TimedOut, FetchFailure::transferTooLongText(m_transferLimitMs));
    m_removeFile = true; // a part of a picture is none
    endLater(false);
}

void PictureFetch::onFinished(const CurlMultiDriver::Result &result)
{
    using Kind = CurlMultiDriver::Result::Kind;
    m_transfer = 0;
    if (!isRunning())
        return;

    m_streamStall.stop();
    if (m_sniffing && !m_sniffed.isEmpty() && result.kind == Kind::Ok) {
        // A body shorter than it takes to tell a stream.
        m_sniffing = false;
        const QByteArray start = std::exchange(m_sniffed, QByteArray());
        QPointer<PictureFetch> self(this);
        onPlainData(start.constData(), start.size()); // a failure or an abort in it sets m_failed
        if (!self)
            return;
    }
    switch (result.kind) {
    case Kind::Ok:
        if (m_verdict == Verdict::Challenge) // libcurl did not take the challenge up
            failAs(FailureKind::HttpStatus, m_challengeReason);
        else if (!m_head.statusLineSeen)
            failAs(FailureKind::BadResponse, FetchFailure::invalidResponseText());
        else if (m_stream && !m_firstFrameTaken)
            failAs(FailureKind::BadResponse, FetchFailure::streamEndedText());
        break;
    case Kind::Stopped:
        if (m_firstFrameTaken)
            break;
        if (m_verdict == Verdict::DigestRetry) {
            AuthChallenge::rememberDigest(m_loginHost);
            sendRequest(m_currentUrl);
            return;
        }
        if (m_verdict == Verdict::Redirect) {
            if (++m_redirects > MaxRedirects) {
                fail(FetchFailure::tooManyRedirectsText(MaxRedirects));
                break;
            }
            sendRequest(PictureUrl::resolveLocation(m_currentUrl, m_head.location));
            return;
        }
        if (!m_failed)
            failAs(FailureKind::BadResponse, FetchFailure::invalidResponseText());
        break;
    default:
        failAs(FetchFailure::ofTransfer(result, m_stallTimeoutMs));
        if (!result.certificateSha256.isEmpty()) {
            const PictureUrl u = PictureUrl::split(m_currentUrl);
            m_untrusted = {QString::fromUtf8(u.host).toLower(), u.portNumber(), result.certificateReasons,
                           result.certificateSha256, m_pinnedSha256};
        }
        break;
    }

    if (m_failed) {
        end(false);
        return;
    }
    if (m_received > 0) {
        if (m_file)
            m_file->flush();
        m_ending = true;
        QPointer<PictureFetch> self(this);
        Q_EMIT documentEnd();
        if (!self)
            return;
        m_ending = false;
        if (m_aborted || !isRunning()) {
            if (isRunning())
                end(false);
            return;
        }
    }
    end(true);
}

void PictureFetch::fail(const QString &failureText)
{
    m_verdict = Verdict::Failed;
    m_failed = true;
    // Every owner shows this text (status lines, the check's detail); a
    // library's message may quote the address it was given.
    m_failureText = FetchFailure::printable(DisplayText::address(failureText));
    // The kinds named by failAs stand; anything else failed on the way.
    if (m_failureKind == FailureKind::None)
        m_failureKind = FailureKind::Other;
}

void PictureFetch::abort()
{
    if (!isRunning() || m_aborted)
        return;
    m_aborted = true;
    m_failed = true;
    m_failureKind = FailureKind::Aborted;
    m_failureText = FetchFailure::abortedText();
    if (m_ending)
        return; // the document end is running; its caller reports the abort
    cancelTransfer();
    endLater(false);
}

void PictureFetch::cancelTransfer()
{
    if (m_transfer && m_driver)
        m_driver->cancel(m_transfer);
    m_transfer = 0;
}

void PictureFetch::endLater(bool success)
{
    if (m_endQueued)
        return;
    m_endQueued = true;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, success] {
            if (generation == m_generation && isRunning())
                end(success);
        },
        Qt::QueuedConnection);
}

void PictureFetch::end(bool success)
{
    m_endQueued = false;
    m_streamStall.stop();
    m_transferLimit.stop();
    m_stream.reset();
    if (m_file) {
        if (m_removeFile)
            m_file->remove(); // what came of an oversized body is no picture
        m_file->close();
        m_file.reset();
    }
    m_running = false;
    m_body = QByteArray();
    const QString failure = success ? QString() : m_failureText;
    QPointer<PictureFetch> self(this);
    if (!success)
        Q_EMIT statusText(statusTextFor(failure));
    if (self)
        Q_EMIT finished(success, failure);
}
