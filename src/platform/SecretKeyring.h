#pragma once

#include <QString>
#include <optional>

// Secrets kept in the desktop's Secret Service keyring (GNOME Keyring, KWallet).
// Where no session bus or keyring service runs, every call reports failure at
// once and the caller keeps the secret itself.
class SecretKeyring final
{
public:
    explicit SecretKeyring(QString application);

    bool isAvailable() const;
    // Whether a keyring service answers on the session bus, so that a
    // secret stored now goes to the keyring rather than to the caller.
    bool isRunning() const;
    // False when the keyring could not take the secret. An empty secret
    // removes the stored one.
    bool store(const QString &item, const QString &secret);
    // The stored secret, or nothing when there is none or no keyring.
    std::optional<QString> lookup(const QString &item) const;

private:
    QString m_application;
};
