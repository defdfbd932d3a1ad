#include "FetchFailure.h"

#include <cerrno>
#include <cstring>

namespace {

const QString ResolveFailedText = QStringLiteral("can't resolve hostname to IP address");

QString sizeText(qint64 bytes)
{
    constexpr qint64 MB = 1024 * 1024;
    if (bytes % MB == 0)
        return QStringLiteral("%1 MB").arg(bytes / MB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString durationText(int ms)
{
    if (ms % 1000 == 0)
        return ms == 1000 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

QString cannotConnectText(int error)
{
    return QStringLiteral("can't connect: ") + FetchFailure::socketErrorText(error);
}

} // namespace

FetchFailure FetchFailure::ofTransfer(const CurlMultiDriver::Result &result, int stallTimeoutMs)
{
    using Result = CurlMultiDriver::Result;
    const auto systemOrMessage = [&] {
        return result.systemError ? socketErrorText(result.systemError) : result.message;
    };
    switch (result.kind) {
    case Result::Kind::Ok:
    case Result::Kind::Stopped:
        return {};
    case Result::Kind::ResolveFailed:
        return {Kind::Unreachable, ResolveFailedText};
    case Result::Kind::ConnectFailed:
    case Result::Kind::NetworkError:
        return {Kind::Unreachable, systemOrMessage()};
    case Result::Kind::ConnectTimedOut:
        return {Kind::TimedOut, socketErrorText(ETIMEDOUT)};
    case Result::Kind::InvalidRequest:
        return {Kind::Unreachable, cannotConnectText(EINVAL)};
    case Result::Kind::HeaderTooLarge:
        return {Kind::BadResponse, headerTooLargeText()};
    case Result::Kind::Stalled:
        return {Kind::TimedOut, noDataText(stallTimeoutMs)};
    case Result::Kind::TlsFailed:
        return {Kind::Tls, (result.certificateRejected ? QStringLiteral("Server certificate not accepted: ")
                                                       : QStringLiteral("Secure connection failed: ")) +
                               result.message};
    case Result::Kind::Failed:
        return {Kind::BadResponse, result.message.isEmpty() ? invalidResponseText() : result.message};
    }
    return {};
}

FetchFailure FetchFailure::ofAddress(PictureUrl::Flaw flaw)
{
    switch (flaw) {
    case PictureUrl::Flaw::None:
        return {};
    case PictureUrl::Flaw::Malformed:
        return {Kind::Unreachable, cannotConnectText(EINVAL)};
    case PictureUrl::Flaw::UnsupportedScheme:
        return {Kind::Unreachable, cannotConnectText(EPROTONOSUPPORT)};
    }
    return {};
}

QString FetchFailure::abortedText()
{
    return QStringLiteral("Connection aborted on request");
}

QString FetchFailure::invalidResponseText()
{
    return QStringLiteral("Invalid response from server");
}

QString FetchFailure::headerTooLargeText()
{
    return QStringLiteral("The header of the server's reply is too large");
}

QString FetchFailure::tooManyRedirectsText(int most)
{
    return QStringLiteral("Too many redirects (more than %1)").arg(most);
}

QString FetchFailure::tooLargeText(qint64 maxBytes)
{
    return QStringLiteral("Picture larger than ") + sizeText(maxBytes);
}

QString FetchFailure::streamEndedText()
{
    return QStringLiteral("The stream has ended");
}

QString FetchFailure::noDataText(int silenceMs)
{
    return QStringLiteral("No data from the server for %1").arg(durationText(silenceMs));
}

QString FetchFailure::noPictureText(int silenceMs)
{
    return QStringLiteral("No picture from the server for %1").arg(durationText(silenceMs));
}

QString FetchFailure::boundaryTooLongText(qsizetype most)
{
    return QStringLiteral("The stream's boundary is longer than %1 characters").arg(most);
}

QString FetchFailure::transferTooLongText(int limitMs)
{
    return QStringLiteral("The download took longer than %1").arg(durationText(limitMs));
}

QString FetchFailure::statusTextFor(const QString &failureText)
{
    if (failureText == QLatin1String("Not Found"))
        return QStringLiteral("File not found");
    if (failureText == abortedText())
        return QStringLiteral("Connection aborted");
    if (failureText == ResolveFailedText)
        return QStringLiteral("Can't resolve hostname to IP address");
    if (failureText == QLatin1String("Connection refused (Error #10061)"))
        return QStringLiteral("Connection refused");
    return failureText;
}

QString FetchFailure::printable(const QString &text)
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

// The failure texts of socket errors carry the numbers the program has always
// shown (those of Windows Sockets), so that the status line maps them the same.
QString FetchFailure::socketErrorText(int error)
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
