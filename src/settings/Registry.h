#pragma once

#include "SettingsFile.h"

#include <QString>
#include <memory>

class SecretKeyring;

// The accessor through which every part of the program reads and writes its
// settings: set the root, open one whole key path, read or write values, close.
// Nothing is cached between calls, so a value saved elsewhere (also by another
// process) is seen at the next read. The proxy password is kept in the
// desktop's keyring when one runs; callers read and write it like any text.
class Registry final
{
public:
    enum class RootKey { CurrentUser };

    explicit Registry(const QString &storeFile = SettingsFile::defaultPath());
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    void setRootKey(RootKey root);
    // Opens the key at the whole path; with canCreate, a missing key is made
    // together with every key above it. False when it cannot be opened.
    bool openKey(const QString &path, bool canCreate);
    void closeKey();
    bool hasCurrentKey() const { return !m_currentKey.isEmpty(); }

    // Empty when the value or the current key is missing.
    QString readString(const QString &name) const;
    // Throws SettingsError when missing or not a flag.
    bool readBool(const QString &name) const;
    void writeString(const QString &name, const QString &value);
    void writeBool(const QString &name, bool value);

    SettingsFile &file() { return m_file; }

private:
    bool isPassword(const QString &name) const;
    // The value as stored, or nothing; a store that cannot be read is a failed get.
    std::optional<SettingsFile::Value> stored(const QString &name) const;
    void write(const QString &name, const SettingsFile::Value &value);

    SettingsFile m_file;
    std::unique_ptr<SecretKeyring> m_keyring;
    QString m_currentKey;
};
