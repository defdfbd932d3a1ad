#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Secrets kept in the desktop's Secret Service keyring (GNOME Keyring, KWallet).
// Where no session bus or keyring service runs, every call reports failure at
// once and the caller keeps the secret itself.
class SecretKeyring final
{
public:
    // scope: narrows every item of this keyring to one place (the catalogue a
    // camlet belongs to), so that items of another place are never seen,
    // changed or removed; empty for the program's own settings.
    explicit SecretKeyring(QString application, QString scope = QString());

    bool isAvailable() const;
    // Whether a keyring service answers on the session bus, so that a
    // secret stored now goes to the keyring rather than to the caller.
    bool isRunning() const;
    // False when the keyring could not take the secret. An empty secret
    // removes the stored one. label: what the keyring's own window shows;
    // empty for the application's name and the item.
    bool store(const QString &item, const QString &secret, const QString &label = QString());
    // The stored secret, or nothing when there is none or no keyring.
    std::optional<QString> lookup(const QString &item) const;
    // The items of this application and scope; nothing when the keyring
    // cannot be asked.
    std::optional<QStringList> items() const;

private:
    QString m_application;
    QString m_scope;
};
