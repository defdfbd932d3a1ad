#include "AuthChallenge.h"

#include <QList>
#include <QMutex>
#include <QSet>

namespace {

QMutex digestHostsLock;
QSet<QString> digestHosts;

// The value split at the commas that are not inside a quoted string.
QList<QByteArray> items(const QByteArray &value)
{
    QList<QByteArray> out;
    QByteArray current;
    bool quoted = false;
    bool escaped = false;
    for (char c : value) {
        if (escaped) {
            escaped = false;
        } else if (quoted && c == '\\') {
            escaped = true;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    out << current.trimmed();
    return out;
}

QByteArray unquoted(QByteArray text)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '=' || c == '"' || c == ',')
            return false;
    }
    return true;
}

struct Digest
{
    bool algorithmKnown = true;
    bool qopNamed = false;
    bool qopAuth = false;

    bool answerable() const { return algorithmKnown && (!qopNamed || qopAuth); }
};

void takeParameter(const QByteArray &parameter, Digest &digest)
{
    const qsizetype eq = parameter.indexOf('=');
    if (eq <= 0)
        return;
    const QByteArray name = parameter.left(eq).trimmed().toLower();
    const QByteArray value = unquoted(parameter.mid(eq + 1)).toLower();
    if (name == "algorithm") {
        digest.algorithmKnown = value == "md5" || value == "md5-sess" || value == "sha-256" || value == "sha-256-sess";
    } else if (name == "qop") {
        digest.qopNamed = true;
        for (const QByteArray &option : value.split(','))
            digest.qopAuth = digest.qopAuth || option.trimmed() == "auth";
    }
}

} // namespace

namespace AuthChallenge {

bool offersDigest(const QByteArray &value)
{
    // Challenges and their parameters share the comma list: an item that
    // begins with a lone token (a scheme name) begins a challenge.
    bool inDigest = false;
    Digest digest;
    for (const QByteArray &item : items(value)) {
        if (item.isEmpty())
            continue;
        const qsizetype space = item.indexOf(' ');
        const QByteArray first = space < 0 ? item : item.left(space);
        const bool spacedParameter = space >= 0 && item.mid(space).trimmed().startsWith('=');
        if (isToken(first) && !spacedParameter) {
            if (inDigest && digest.answerable())
                return true;
            inDigest = first.compare("Digest", Qt::CaseInsensitive) == 0;
            digest = Digest();
            if (inDigest && space >= 0)
                takeParameter(item.mid(space + 1), digest);
            continue;
        }
        if (inDigest)
            takeParameter(item, digest);
    }
    return inDigest && digest.answerable();
}

} // namespace AuthChallenge

bool AuthChallenge::wantsDigest(const QString &hostPort)
{
    const QMutexLocker lock(&digestHostsLock);
    return digestHosts.contains(hostPort);
}

void AuthChallenge::rememberDigest(const QString &hostPort)
{
    const QMutexLocker lock(&digestHostsLock);
    digestHosts.insert(hostPort);
}
