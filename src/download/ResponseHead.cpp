#include "ResponseHead.h"

#include "AuthChallenge.h"

QByteArray ResponseHead::withoutLineEnd(const QByteArray &raw)
{
    QByteArray line = raw;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool ResponseHead::readStatusLine(const QByteArray &line)
{
    if (!line.startsWith("HTTP/1.0") && !line.startsWith("HTTP/1.1"))
        return false;
    // The code is at characters 10 to 12, the reason phrase from 14 on.
    const QByteArray code = line.mid(9, 3);
    bool ok = code.size() == 3;
    for (char c : code)
        ok = ok && c >= '0' && c <= '9';
    if (!ok)
        return false;
    statusCode = code.toInt();
    reason = QString::fromLatin1(line.mid(13));
    statusLineSeen = true;
    return true;
}

void ResponseHead::readField(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return;
    const QByteArray name = line.left(colon).trimmed();
    qsizetype valueStart = colon + 1;
    while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t'))
        ++valueStart;
    const QByteArray value = line.mid(valueStart);
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const qint64 length = value.trimmed().toLongLong(&ok);
        if (ok && length >= 0)
            contentLength = length;
    } else if (name.compare("Location", Qt::CaseInsensitive) == 0) {
        location = value.trimmed();
    } else if (name.compare("Retry-After", Qt::CaseInsensitive) == 0) {
        retryAfter = value.trimmed();
    } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
        contentType = value.trimmed();
    } else if (name.compare("WWW-Authenticate", Qt::CaseInsensitive) == 0) {
        digestOffered = digestOffered || AuthChallenge::offersDigest(value);
    }
}
