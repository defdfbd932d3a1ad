#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The certificates the user has trusted, each for one host and port: a server
// there that presents exactly that certificate is accepted although the
// usual check rejects it. Kept as one text setting, an entry per line:
// "host:port FINGERPRINT" (an IPv6 host in brackets, the fingerprint the
// certificate's SHA-256 digest in hex).
class CertificatePins final
{
public:
    struct Pin
    {
        QString host; // lower case; an IPv6 literal keeps its brackets
        int port = 0;
        QByteArray sha256;

        QString address() const { return host + QLatin1Char(':') + QString::number(port); }
    };

    // The most pins kept: a list of 100,000 (another program's doing) made
    // every download and the preferences slow. The oldest go first.
    static constexpr qsizetype MaxPins = 1000;

    // Entries that cannot be read are left out, and all but the newest
    // MaxPins; a later save drops them.
    static CertificatePins fromText(const QString &text);
    QString toText() const;

    // Both throw SettingsError as the store does.
    static CertificatePins load(const QString &settingsFile);
    void save(const QString &settingsFile) const;

    // The digest trusted for the address; empty when none is.
    QByteArray pinFor(const QString &host, int port) const;
    // One pin per address: a new one replaces the old. Gives the oldest
    // pins that made room for it when the list was full, for the user to
    // be told.
    QList<Pin> trust(const QString &host, int port, const QByteArray &sha256);
    bool remove(const QString &host, int port);

    const QList<Pin> &pins() const { return m_pins; }

private:
    QList<Pin> m_pins;
};
