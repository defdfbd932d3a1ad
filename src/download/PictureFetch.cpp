#include "PictureFetch.h"

#include "AuthChallenge.h"
#include "CertificatePins.h"
#include "PictureFetchError.h"
#include "ReadableText.h"
#include "Registry.h"
#include "SettingsError.h"

#include <QDir>
#include <QMutex>
#include <QPointer>
#include <QSet>

#include <cerrno>
#include <cstring>

namespace {

const QString ConnectingText = QStringLiteral("Connecting...");
const QString AbortedText = QStringLiteral("Connection aborted on request");
const QString ResolveFailedText = QStringLiteral("can't resolve hostname to IP address");
const QString TooManyRedirectsText = QStringLiteral("Too many redirects (more than %1)");
const QString InvalidResponseText = QStringLiteral("Invalid response from server");
const QString HeaderTooLargeText = QStringLiteral("The header of the server's reply is too large");

// Texts from a server reach the status line: terminal controls (ESC, BEL, ...)
// and other control characters are dropped, so what shows is plain text.
QString printable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            continue;
        out += c;
    }
    return out;
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 MB = 1024 * 1024;
    if (bytes % MB == 0)
        return QStringLiteral("%1 MB").arg(bytes / MB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// The bytes of a request target that would break the request apart are
// percent-encoded; everything else goes out as written.
QByteArray wireSafeTarget(const QByteArray &target, QStringList *encoded)
{
    QByteArray out;
    out.reserve(target.size());
    for (char c : target) {
        const char *name = c == '\r' ? "CR" : c == '\n' ? "LF" : c == '\0' ? "NUL" : nullptr;
        if (!name) {
            out += c;
            continue;
        }
        out += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        if (!encoded->contains(QLatin1String(name)))
            *encoded << QLatin1String(name);
    }
    return out;
}

const QByteArray AcceptText = QByteArrayLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
const QByteArray AgentText = QByteArrayLiteral("Mozilla/3.0 (compatible)");

// The failure texts of socket errors carry the numbers the program has always
// shown (those of Windows Sockets), so that the status line maps them the same.
QString socketErrorText(int error)
{
    static const struct
    {
        int error;
        int number;
        const char *text;
    } known[] = {
        {ECONNREFUSED, 10061, "Connection refused"},
        {ETIMEDOUT, 10060, "Connection timed out"},
        {ENETUNREACH, 10051, "Network is unreachable"},
        {ENETDOWN, 10050, "Network is down"},
        {EHOSTUNREACH, 10065, "No route to host"},
        {ECONNRESET, 10054, "Connection reset by peer"},
        {ECONNABORTED, 10053, "Software caused connection abort"},
        {EADDRNOTAVAIL, 10049, "Cannot assign requested address"},
        {EACCES, 10013, "Permission denied"},
        {EINVAL, 10022, "Invalid argument"},
        {EPROTONOSUPPORT, 10043, "Protocol not supported"},
    };
    for (const auto &k : known) {
        if (k.error == error)
            return QStringLiteral("%1 (Error #%2)").arg(QLatin1String(k.text)).arg(k.number);
    }
    return QStringLiteral("%1 (Error #%2)").arg(QString::fromLocal8Bit(std::strerror(error))).arg(error);
}

QString cannotConnectText(int error)
{
    return QStringLiteral("can't connect: ") + socketErrorText(error);
}

QString durationText(int ms)
{
    if (ms % 1000 == 0)
        return ms == 1000 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

// A picture address taken apart the way the request needs it: the text is
// kept as written (no re-encoding), only split.
struct SplitUrl
{
    QString failure; // why it cannot be used; empty when it can
    QByteArray scheme;
    QByteArray authority; // as written, credentials included
    bool hasUser = false;
    QByteArray user;
    QByteArray password;
    QByteArray host; // an IPv6 literal keeps its brackets
    QByteArray port; // as written; empty when the address names none
    QByteArray path; // path and query, "/" at least
};

bool validPort(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

SplitUrl splitUrl(const QString &url)
{
    SplitUrl u;
    const QByteArray text = url.toUtf8();
    const qsizetype schemeEnd = text.indexOf("://");
    if (schemeEnd <= 0) {
        u.failure = cannotConnectText(EINVAL);
        return u;
    }
    u.scheme = text.left(schemeEnd).toLower();
    if (u.scheme != "http" && u.scheme != "https") {
        u.failure = cannotConnectText(EPROTONOSUPPORT);
        return u;
    }
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = text.size();
    for (char stop : {'/', '?', '#'}) {
        const qsizetype at = text.indexOf(stop, authorityStart);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    u.authority = text.mid(authorityStart, authorityEnd - authorityStart);
    QByteArray hostPort = u.authority;
    const qsizetype at = u.authority.lastIndexOf('@');
    if (at >= 0) {
        const QByteArray userInfo = u.authority.left(at);
        hostPort = u.authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(':');
        u.user = QByteArray::fromPercentEncoding(colon >= 0 ? userInfo.left(colon) : userInfo);
        u.password = colon >= 0 ? QByteArray::fromPercentEncoding(userInfo.mid(colon + 1)) : QByteArray();
        u.hasUser = !u.user.isEmpty();
    }
    if (hostPort.startsWith('[')) {
        const qsizetype close = hostPort.indexOf(']');
        if (close < 0) {
            u.failure = cannotConnectText(EINVAL);
            return u;
        }
        u.host = hostPort.left(close + 1);
        const QByteArray rest = hostPort.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':')) {
            u.failure = cannotConnectText(EINVAL);
            return u;
        }
        u.port = rest.mid(1);
    } else {
        const qsizetype colon = hostPort.lastIndexOf(':');
        u.host = colon >= 0 ? hostPort.left(colon) : hostPort;
        u.port = colon >= 0 ? hostPort.mid(colon + 1) : QByteArray();
    }
    if (u.host.isEmpty() || u.host == "[]" || (!u.port.isEmpty() && !validPort(u.port))) {
        u.failure = cannotConnectText(EINVAL);
        return u;
    }
    u.path = text.mid(authorityEnd);
    const qsizetype fragment = u.path.indexOf('#');
    if (fragment >= 0)
        u.path.truncate(fragment);
    if (!u.path.startsWith('/'))
        u.path.prepend('/');
    return u;
}

// Where a Location header points, as an absolute address.
QString resolveLocation(const QString &base, const QByteArray &location)
{
    const QByteArray loc = location.trimmed();
    const qsizetype schemeEnd = loc.indexOf("://");
    const qsizetype firstSlash = loc.indexOf('/');
    if (schemeEnd > 0 && (firstSlash < 0 || schemeEnd < firstSlash))
        return QString::fromUtf8(loc);
    const SplitUrl b = splitUrl(base);
    if (loc.startsWith("//"))
        return QString::fromUtf8(b.scheme + ':' + loc);
    const QByteArray origin = b.scheme + "://" + b.authority;
    if (loc.startsWith('/'))
        return QString::fromUtf8(origin + loc);
    QByteArray path = b.path;
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    if (loc.startsWith('?'))
        return QString::fromUtf8(origin + path + loc);
    return QString::fromUtf8(origin + path.left(path.lastIndexOf('/') + 1) + loc);
}

QByteArray basicCredentials(const QByteArray &user, const QByteArray &password)
{
    return "Basic " + (user + ':' + password).toBase64();
}

// The hosts (host:port) that have asked for a Digest login in this run: later
// downloads from them answer the challenge at once instead of sending Basic
// credentials first. Downloads run on more than one thread.
QMutex digestHostsLock;
QSet<QString> digestHosts;

bool wantsDigest(const QString &hostPort)
{
    const QMutexLocker lock(&digestHostsLock);
    return digestHosts.contains(hostPort);
}

void rememberDigest(const QString &hostPort)
{
    const QMutexLocker lock(&digestHostsLock);
    digestHosts.insert(hostPort);
}

int portOf(const SplitUrl &u)
{
    return u.port.isEmpty() ? (u.scheme == "https" ? 443 : 80) : u.port.toInt();
}

} // namespace

PictureFetch::PictureFetch(QObject *parent, const QString &settingsFile) : QObject(parent), m_settingsFile(settingsFile)
{
    m_streamStall.setSingleShot(true);
    connect(&m_streamStall, &QTimer::timeout, this, &PictureFetch::streamStalled);
}

PictureFetch::~PictureFetch()
{
    if (m_transfer && m_driver)
        m_driver->cancel(m_transfer);
}

QString PictureFetch::tooLargeText(qint64 maxBytes)
{
    return QStringLiteral("Picture larger than ") + sizeText(maxBytes);
}

QString PictureFetch::streamEndedText()
{
    return QStringLiteral("The stream has ended");
}

QString PictureFetch::statusTextFor(const QString &failureText)
{
    if (failureText == QLatin1String("Not Found"))
        return QStringLiteral("File not found");
    if (failureText == AbortedText)
        return QStringLiteral("Connection aborted");
    if (failureText == ResolveFailedText)
        return QStringLiteral("Can't resolve hostname to IP address");
    if (failureText == QLatin1String("Connection refused (Error #10061)"))
        return QStringLiteral("Connection refused");
    return failureText;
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

    QPointer<PictureFetch> self(this);
    Q_EMIT statusText(ConnectingText);
    if (!self || m_aborted)
        return;
    sendRequest(url);
}

PictureFetch::ProxySettings PictureFetch::readProxySettings(const QString &settingsFile)
{
    Registry store(settingsFile);
    const Registry::Key registry = store.openKey(Settings::UseProxy.keyPath(), true);
    ProxySettings proxy;
    proxy.use = registry.read(Settings::UseProxy);
    if (!proxy.use)
        return proxy;
    proxy.server = registry.read(Settings::Server);
    proxy.port = registry.read(Settings::Port);
    proxy.user = registry.read(Settings::User);
    proxy.password = registry.read(Settings::Password);
    return proxy;
}

void PictureFetch::applyProxySettings()
{
    ProxySettings proxy = m_givenProxy ? *m_givenProxy : readProxySettings(m_settingsFile);
    if (!proxy.use)
        return; // what an earlier download applied stays in force
    m_proxyServer = std::move(proxy.server);
    m_proxyPort = std::move(proxy.port);
    m_proxyUser = std::move(proxy.user);
    m_proxyPassword = std::move(proxy.password);
}

void PictureFetch::resetResponse()
{
    m_verdict = Verdict::Pending;
    m_statusLineSeen = false;
    m_statusCode = 0;
    m_reason.clear();
    m_location.clear();
    m_retryAfter.clear();
    m_received = 0;
    m_body.clear();
    m_contentLength = -1;
    m_contentType.clear();
    m_stream.reset();
    m_firstFrameTaken = false;
    m_streamStall.stop();
    m_digestOffered = false;
}

void PictureFetch::sendRequest(const QString &url)
{
    m_currentUrl = url;
    resetResponse();
    const SplitUrl u = splitUrl(url);
    if (!u.failure.isEmpty()) {
        failAs(FailureKind::Unreachable, u.failure);
        endLater(false);
        return;
    }

    // The path and query go out byte for byte as the address has them;
    // libcurl only learns where to connect.
    CurlMultiDriver::Request request;
    const QByteArray origin = u.scheme + "://" + u.host + (u.port.isEmpty() ? QByteArray() : ':' + u.port);
    request.url = origin + '/';
    QStringList encoded;
    const QByteArray path = wireSafeTarget(u.path, &encoded);
    m_targetNote = encoded.isEmpty() ? QString()
                                     : QStringLiteral("Sent percent-encoded, as they cannot be sent as written: ") +
                                           encoded.join(QStringLiteral(", "));
    // A plain proxy gets the whole address; through a tunnel (https) the
    // server gets the path as it would directly.
    const bool plainProxy = !m_proxyServer.isEmpty() && u.scheme == "http";
    request.target = plainProxy ? origin + path : path;
    m_sentTarget = request.target;
    const QString host = QString::fromUtf8(u.host).toLower();
    m_loginHost = host + QLatin1Char(':') + QString::number(portOf(u));
    m_hasCredentials = u.hasUser;
    m_digestLogin = u.hasUser && wantsDigest(m_loginHost);
    m_challenges = 0;
    request.headers = {
        "Accept: " + AcceptText,
        "User-Agent: " + AgentText,
        "Host: " + u.host,
        QByteArrayLiteral("Pragma: no-cache"),
    };
    if (u.hasUser && !m_digestLogin)
        request.headers += "Authorization: " + basicCredentials(u.user, u.password);
    if (m_digestLogin) {
        // libcurl computes the Digest answer over the address's path, not
        // over the request line: hand it the path where libcurl keeps it as
        // written (plain ASCII), so that the two agree.
        bool plain = !plainProxy;
        for (char c : path)
            plain = plain && c > ' ' && c < 0x7F;
        if (plain)
            request.url = origin + path;
        request.digestLogin = true;
        request.user = u.user;
        request.password = u.password;
    }
    if (u.scheme == "https") {
        try {
            request.pinnedCertificateSha256 = CertificatePins::load(m_settingsFile).pinFor(host, portOf(u));
        } catch (const SettingsError &) {
            // Without the pins the usual check alone decides, which is safe.
        }
    }
    if (!m_proxyServer.isEmpty()) {
        const QByteArray port = m_proxyPort.toUtf8();
        if (!validPort(port)) {
            failAs(FailureKind::Unreachable, cannotConnectText(EINVAL));
            endLater(false);
            return;
        }
        request.proxyHost = m_proxyServer.toUtf8();
        request.proxyPort = port.toInt();
        if (!m_proxyUser.isEmpty()) {
            request.proxyHeaders +=
                "Proxy-Authorization: " + basicCredentials(m_proxyUser.toUtf8(), m_proxyPassword.toUtf8());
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
    QByteArray line = raw;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);

    if (!m_statusLineSeen) {
        if (!line.startsWith("HTTP/1.0") && !line.startsWith("HTTP/1.1")) {
            failAs(FailureKind::BadResponse, InvalidResponseText);
            return false;
        }
        // The code is at characters 10 to 12, the reason phrase from 14 on.
        const QByteArray code = line.mid(9, 3);
        bool ok = code.size() == 3;
        for (char c : code)
            ok = ok && c >= '0' && c <= '9';
        if (!ok) {
            failAs(FailureKind::BadResponse, InvalidResponseText);
            return false;
        }
        m_statusCode = code.toInt();
        m_reason = QString::fromLatin1(line.mid(13));
        m_statusLineSeen = true;
        if (m_verdict == Verdict::Challenge) { // the answer to libcurl's login
            m_verdict = Verdict::Pending;
            m_digestOffered = false;
            m_location.clear();
            m_retryAfter.clear();
            m_contentLength = -1;
        }
        return true;
    }
    if (m_verdict != Verdict::Pending)
        return true;

    if (line.isEmpty()) {
        if (m_statusCode < 200) { // an interim answer; the real one follows
            m_statusLineSeen = false;
            m_location.clear();
            m_contentLength = -1;
            return true;
        }
        if (m_statusCode == 401 && m_digestOffered && m_hasCredentials) {
            if (!m_digestLogin) {
                m_verdict = Verdict::DigestRetry;
                return false;
            }
            // libcurl answers this first challenge on a new request. Another
            // one means the credentials are wrong: that is the failure,
            // never a loop.
            if (m_challenges++ == 0) {
                m_verdict = Verdict::Challenge;
                m_challengeReason = m_reason;
                m_statusLineSeen = false;
                return true;
            }
        }
        if (m_statusCode >= 400) {
            failAs(FailureKind::HttpStatus, m_reason); // possibly empty: a status line without a reason phrase
            return false;
        }
        if (!m_location.isEmpty()) {
            m_verdict = Verdict::Redirect;
            return false;
        }
        m_verdict = Verdict::Body;
        if (const std::optional<QByteArray> boundary = MultipartStreamParser::boundaryOf(m_contentType)) {
            m_stream = std::make_unique<MultipartStreamParser>(*boundary, m_maxBodyBytes);
            if (m_everyFrame)
                m_streamStall.start(m_streamStallMs);
        }
        return true;
    }

    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return true;
    const QByteArray name = line.left(colon).trimmed();
    qsizetype valueStart = colon + 1;
    while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t'))
        ++valueStart;
    const QByteArray value = line.mid(valueStart);
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const qint64 length = value.trimmed().toLongLong(&ok);
        if (ok && length >= 0)
            m_contentLength = length;
    } else if (name.compare("Location", Qt::CaseInsensitive) == 0) {
        m_location = value.trimmed();
    } else if (name.compare("Retry-After", Qt::CaseInsensitive) == 0) {
        m_retryAfter = value.trimmed();
    } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
        m_contentType = value.trimmed();
    } else if (name.compare("WWW-Authenticate", Qt::CaseInsensitive) == 0) {
        m_digestOffered = m_digestOffered || AuthChallenge::offersDigest(value);
    }
    return true;
}

bool PictureFetch::onBodyData(const char *data, qsizetype size)
{
    if (m_verdict == Verdict::Challenge)
        return true; // the text of a login challenge is no picture
    if (m_verdict != Verdict::Body || !isRunning())
        return false;
    if (m_stream)
        return onStreamData(data, size);
    if (size > m_maxBodyBytes - m_received) {
        failAs(FailureKind::TooLarge, tooLargeText(m_maxBodyBytes));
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
        if (m_body.isEmpty() && m_contentLength > 0)
            m_body.reserve(qsizetype(qMin(m_contentLength, qMin(m_maxBodyBytes, MostReserved))));
        m_body.append(data, size);
    }
    // "recieved" is spelled as the program has always shown it.
    const QString text = m_contentLength < 0
                             ? QStringLiteral("%1 bytes recieved").arg(m_received)
                             : QStringLiteral("%1 bytes of total %2 recieved").arg(m_received).arg(m_contentLength);
    QPointer<PictureFetch> self(this);
    Q_EMIT statusText(text, true);
    if (!self)
        return false;
    return !m_aborted;
}

bool PictureFetch::onStreamData(const char *data, qsizetype size)
{
    if (m_everyFrame)
        m_streamStall.start(m_streamStallMs);
    while (size > 0) {
        const qsizetype took = m_stream->feed(data, size);
        data += took;
        size -= took;
        m_streamPeak = qMax(m_streamPeak, m_stream->heldBytes());
        switch (m_stream->error()) {
        case MultipartStreamParser::Error::None:
            break;
        case MultipartStreamParser::Error::PartTooLarge:
            failAs(FailureKind::TooLarge, tooLargeText(m_maxBodyBytes));
            return false;
        case MultipartStreamParser::Error::HeaderTooLarge:
            failAs(FailureKind::BadResponse, HeaderTooLargeText);
            return false;
        }
        if (!m_stream->hasPart())
            continue;
        const MultipartStreamParser::Part part = m_stream->takePart();
        // Some cameras send a text part now and then; only pictures count.
        const QByteArray type = part.header("Content-Type").trimmed().toLower();
        if (part.body.isEmpty() || (!type.isEmpty() && !type.startsWith("image/")))
            continue;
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
    if (m_driver)
        m_driver->cancel(m_transfer);
    m_transfer = 0;
    failAs(FailureKind::TimedOut, QStringLiteral("No data from the server for %1").arg(durationText(m_streamStallMs)));
    endLater(false);
}

void PictureFetch::onFinished(const CurlMultiDriver::Result &result)
{
    using Kind = CurlMultiDriver::Result::Kind;
    m_transfer = 0;
    if (!isRunning())
        return;

    m_streamStall.stop();
    switch (result.kind) {
    case Kind::Ok:
        if (m_verdict == Verdict::Challenge) // libcurl did not take the challenge up
            failAs(FailureKind::HttpStatus, m_challengeReason);
        else if (!m_statusLineSeen)
            failAs(FailureKind::BadResponse, InvalidResponseText);
        else if (m_stream && !m_firstFrameTaken)
            failAs(FailureKind::BadResponse, streamEndedText());
        break;
    case Kind::Stopped:
        if (m_firstFrameTaken)
            break;
        if (m_verdict == Verdict::DigestRetry) {
            rememberDigest(m_loginHost);
            sendRequest(m_currentUrl);
            return;
        }
        if (m_verdict == Verdict::Redirect) {
            if (++m_redirects > MaxRedirects) {
                fail(TooManyRedirectsText.arg(MaxRedirects));
                break;
            }
            sendRequest(resolveLocation(m_currentUrl, m_location));
            return;
        }
        if (!m_failed)
            failAs(FailureKind::BadResponse, InvalidResponseText);
        break;
    case Kind::ResolveFailed:
        failAs(FailureKind::Unreachable, ResolveFailedText);
        break;
    case Kind::ConnectFailed:
        failAs(FailureKind::Unreachable, result.systemError ? socketErrorText(result.systemError) : result.message);
        break;
    case Kind::ConnectTimedOut:
        failAs(FailureKind::TimedOut, socketErrorText(ETIMEDOUT));
        break;
    case Kind::InvalidRequest:
        failAs(FailureKind::Unreachable, cannotConnectText(EINVAL));
        break;
    case Kind::HeaderTooLarge:
        failAs(FailureKind::BadResponse, HeaderTooLargeText);
        break;
    case Kind::Stalled:
        failAs(FailureKind::TimedOut,
               QStringLiteral("No data from the server for %1").arg(durationText(m_stallTimeoutMs)));
        break;
    case Kind::TlsFailed:
        failAs(FailureKind::Tls, (result.certificateRejected ? QStringLiteral("Server certificate not accepted: ")
                                                             : QStringLiteral("Secure connection failed: ")) +
                                     result.message);
        if (!result.certificateSha256.isEmpty()) {
            const SplitUrl u = splitUrl(m_currentUrl);
            m_untrusted = {QString::fromUtf8(u.host).toLower(), portOf(u), result.certificateProblem,
                           result.certificateSha256};
        }
        break;
    case Kind::NetworkError:
        failAs(FailureKind::Unreachable, result.systemError ? socketErrorText(result.systemError) : result.message);
        break;
    case Kind::Failed:
        failAs(FailureKind::BadResponse, result.message.isEmpty() ? InvalidResponseText : result.message);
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
    m_failureText = printable(failureText);
    // The kinds named by failAs stand; anything else failed on the way.
    if (m_failureKind == FailureKind::None)
        m_failureKind = FailureKind::Other;
}

void PictureFetch::failAs(FailureKind kind, const QString &failureText)
{
    m_failureKind = kind;
    fail(failureText);
}

void PictureFetch::abort()
{
    if (!isRunning() || m_aborted)
        return;
    m_aborted = true;
    m_failed = true;
    m_failureKind = FailureKind::Aborted;
    m_failureText = AbortedText;
    if (m_ending)
        return; // the document end is running; its caller reports the abort
    if (m_transfer && m_driver)
        m_driver->cancel(m_transfer);
    m_transfer = 0;
    endLater(false);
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
