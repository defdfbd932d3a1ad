#include "CamletJudge.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

using CamletHealth::Status;
using Kind = PictureFetch::FailureKind;

CamletJudge::Verdict CamletJudge::judge(const Observation &seen, const std::optional<CamletHealth::Baseline> &baseline,
                                        const QDateTime &now)
{
    if (seen.ranOutOfTime)
        return {Status::Timeout, seen.failureText};
    if (!seen.fetched) {
        switch (seen.failure) {
        case Kind::HttpStatus:
            return {Status::HttpError, QStringLiteral("%1 %2").arg(seen.statusCode).arg(seen.reason).trimmed()};
        case Kind::TimedOut:
            return {Status::Timeout, seen.failureText};
        case Kind::Tls:
            return {Status::TlsError, seen.failureText};
        case Kind::TooLarge:
            return {Status::TooLarge, seen.failureText};
        case Kind::BadResponse:
            return {Status::HttpError, seen.failureText};
        case Kind::None:
        case Kind::Unreachable:
        case Kind::Aborted:
        case Kind::Other:
            break;
        }
        return {Status::Unreachable, seen.failureText};
    }
    // Redirects are followed; what ends a request here is its last answer.
    if (seen.statusCode < 200 || seen.statusCode > 299)
        return {Status::HttpError, QStringLiteral("%1 %2").arg(seen.statusCode).arg(seen.reason).trimmed()};
    if (seen.bytes == 0)
        return {Status::NotJpeg, QStringLiteral("Empty reply")};
    if (!seen.decoded)
        return {Status::NotJpeg, seen.decodeError};
    const QString sizeText =
        QStringLiteral("%1 x %2, %3 bytes").arg(seen.size.width()).arg(seen.size.height()).arg(seen.bytes);
    if (baseline && !seen.hash.isEmpty() && baseline->hash == seen.hash && baseline->since.isValid() &&
        baseline->since.secsTo(now) >= FrozenAfterSecs) {
        return {Status::Unchanged,
                QStringLiteral("Same picture since %1")
                    .arg(baseline->since.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")))};
    }
    return {Status::Ok, sizeText};
}

bool CamletJudge::worthRetrying(Status status)
{
    return !CamletHealth::deliveredPicture(status);
}

std::optional<qint64> CamletJudge::pauseAskedMs(int statusCode, const QByteArray &retryAfter, const QDateTime &now)
{
    if ((statusCode != 429 && statusCode != 503) || retryAfter.trimmed().isEmpty())
        return std::nullopt;
    const QByteArray value = retryAfter.trimmed();
    bool isNumber = false;
    qint64 seconds = value.toLongLong(&isNumber);
    // Digits beyond 64 bits ask for a pause longer than any: the longest.
    if (!isNumber && std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
        isNumber = true;
        seconds = LongestPauseAskedSeconds;
    }
    // Clamped before it becomes milliseconds, so no number a server sends
    // can overflow the product.
    if (isNumber)
        return seconds < 0 ? std::nullopt : std::optional<qint64>(std::min(seconds, LongestPauseAskedSeconds) * 1000);
    // An HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT".
    QDateTime when =
        QLocale::c().toDateTime(QString::fromLatin1(value), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!when.isValid())
        return std::nullopt;
    when.setTimeZone(QTimeZone::utc());
    return std::clamp<qint64>(now.msecsTo(when), 0, LongestPauseAskedSeconds * 1000);
}
