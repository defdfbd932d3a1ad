#include "PictureUrl.h"

bool PictureUrl::isValidPort(const QByteArray &text)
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

PictureUrl PictureUrl::split(const QString &url)
{
    PictureUrl u;
    const QByteArray text = url.toUtf8();
    const qsizetype schemeEnd = text.indexOf("://");
    if (schemeEnd <= 0) {
        u.flaw = Flaw::Malformed;
        return u;
    }
    u.scheme = text.left(schemeEnd).toLower();
    if (u.scheme != "http" && u.scheme != "https") {
        u.flaw = Flaw::UnsupportedScheme;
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
            u.flaw = Flaw::Malformed;
            return u;
        }
        u.host = hostPort.left(close + 1);
        const QByteArray rest = hostPort.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':')) {
            u.flaw = Flaw::Malformed;
            return u;
        }
        u.port = rest.mid(1);
    } else {
        const qsizetype colon = hostPort.lastIndexOf(':');
        u.host = colon >= 0 ? hostPort.left(colon) : hostPort;
        u.port = colon >= 0 ? hostPort.mid(colon + 1) : QByteArray();
    }
    if (u.host.isEmpty() || u.host == "[]" || (!u.port.isEmpty() && !isValidPort(u.port))) {
        u.flaw = Flaw::Malformed;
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

int PictureUrl::portNumber() const
{
    return port.isEmpty() ? (scheme == "https" ? 443 : 80) : port.toInt();
}

QByteArray PictureUrl::origin() const
{
    return scheme + "://" + host + (port.isEmpty() ? QByteArray() : ':' + port);
}

QString PictureUrl::resolveLocation(const QString &base, const QByteArray &location)
{
    const QByteArray loc = location.trimmed();
    const qsizetype schemeEnd = loc.indexOf("://");
    const qsizetype firstSlash = loc.indexOf('/');
    if (schemeEnd > 0 && (firstSlash < 0 || schemeEnd < firstSlash))
        return QString::fromUtf8(loc);
    const PictureUrl b = split(base);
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

QByteArray PictureUrl::wireSafe(const QByteArray &target)
{
    QByteArray out;
    out.reserve(target.size());
    for (char c : target) {
        if (c == '\r' || c == '\n' || c == '\0')
            out += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}
