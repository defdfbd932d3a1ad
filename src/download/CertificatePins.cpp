#include "CertificatePins.h"

#include "Registry.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

bool sameHost(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

CertificatePins CertificatePins::fromText(const QString &text)
{
    // Newest last: read from the end, so the newest pin of an address counts
    // and reading stops once the list is full, however long the text.
    CertificatePins pins;
    QSet<QString> seen;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend() && pins.m_pins.size() < MaxPins; ++it) {
        const QString &line = *it;
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() != 2)
            continue;
        const QString &address = fields[0];
        const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0 || address.left(colon).endsWith(QLatin1Char(':')))
            continue;
        const QString host = address.left(colon);
        bool ok = false;
        const int port = address.mid(colon + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535 || (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))))
            continue;
        const QByteArray hex = fields[1].toLatin1();
        const QByteArray sha256 = QByteArray::fromHex(hex);
        if (sha256.size() != 32 || sha256.toHex().compare(hex, Qt::CaseInsensitive) != 0)
            continue;
        const Pin pin{host.toLower(), port, sha256};
        if (seen.contains(pin.address()))
            continue;
        seen.insert(pin.address());
        pins.m_pins.append(pin);
    }
    std::reverse(pins.m_pins.begin(), pins.m_pins.end());
    return pins;
}

QString CertificatePins::toText() const
{
    QStringList lines;
    for (const Pin &pin : m_pins)
        lines << pin.address() + QLatin1Char(' ') + QString::fromLatin1(pin.sha256.toHex().toUpper());
    return lines.join(QLatin1Char('\n'));
}

CertificatePins CertificatePins::load(const QString &settingsFile)
{
    Registry store(settingsFile);
    const Registry::Key key = store.openKey(Settings::TrustedCertificates.keyPath(), false);
    return key.isOpen() ? fromText(key.read(Settings::TrustedCertificates)) : CertificatePins();
}

void CertificatePins::save(const QString &settingsFile) const
{
    Registry store(settingsFile);
    Registry::Key key = store.openKey(Settings::TrustedCertificates.keyPath(), true);
    key.write(Settings::TrustedCertificates, toText());
}

QByteArray CertificatePins::pinFor(const QString &host, int port) const
{
    for (const Pin &pin : m_pins) {
        if (pin.port == port && sameHost(pin.host, host))
            return pin.sha256;
    }
    return {};
}

QList<CertificatePins::Pin> CertificatePins::trust(const QString &host, int port, const QByteArray &sha256)
{
    remove(host, port);
    m_pins.append({host.toLower(), port, sha256});
    QList<Pin> dropped;
    if (m_pins.size() > MaxPins) {
        dropped = m_pins.mid(0, m_pins.size() - MaxPins);
        m_pins.remove(0, m_pins.size() - MaxPins);
    }
    return dropped;
}

bool CertificatePins::remove(const QString &host, int port)
{
    return m_pins.removeIf([&](const Pin &pin) { return pin.port == port && sameHost(pin.host, host); }) > 0;
}
