#pragma once

#include "SettingsFile.h"
#include "SettingsSchema.h"

#include <QString>
#include <memory>

class SecretKeyring;

// The accessor through which every part of the program reads and writes its
// settings: open one whole key path, read or write its values; the key closes
// itself when it goes. Nothing is cached between calls, so a value saved
// elsewhere (also by another process) is seen at the next read. The proxy
// password is kept in the desktop's keyring when one runs; callers read and
// write it like any text.
class Registry final
{
public:
    // One open key of the tree. A key that could not be opened reads every text
    // as empty and fails every flag read and every write with the store's
    // error texts, as an accessor without a current key does; one that could
    // not be opened because another program holds the store says so instead,
    // on every read and write.
    class Key final
    {
    public:
        Key(Key &&other) noexcept;
        // Closes this key and takes the other's place.
        Key &operator=(Key &&other) noexcept;
        Key(const Key &) = delete;
        Key &operator=(const Key &) = delete;
        ~Key();

        bool isOpen() const { return m_registry != nullptr; }

        // Empty when the value is missing.
        QString readString(const QString &name) const;
        // Throws SettingsError when missing or not a flag.
        bool readBool(const QString &name) const;
        void writeString(const QString &name, const QString &value);
        void writeBool(const QString &name, bool value);

        // The same for a setting of the schema, which must live in this key.
        bool read(const FlagSetting &setting) const;
        // The flag, or the setting's default when the stored value is no flag
        // (another type, or data that is no number): problem then says so for
        // the user. A missing flag throws as read() does.
        bool readOrDefault(const FlagSetting &setting, QString *problem) const;
        QString read(const TextSetting &setting) const;
        void write(const FlagSetting &setting, bool value);
        void write(const TextSetting &setting, const QString &value);

    private:
        friend class Registry;
        Key(Registry *registry, QString path);

        bool isPassword(const QString &name) const;
        // The stored flag's value; nothing when the value is not a flag.
        std::optional<bool> flagValue(const QString &name) const;
        // The value as stored, or nothing; a store that cannot be read is a failed get.
        std::optional<SettingsFile::Value> stored(const QString &name) const;
        void store(const QString &name, const SettingsFile::Value &value);
        bool holds(const char *key) const;

        Registry *m_registry;
        QString m_path;
        QString m_refusal; // why a key that is not open could not be opened, when the user should know
    };

    explicit Registry(const QString &storeFile = SettingsFile::defaultPath());
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // Opens the key at the whole path; with canCreate, a missing key is made
    // together with every key above it. The key is not open when that fails.
    [[nodiscard]] Key openKey(const QString &path, bool canCreate);

    // Whether the proxy password goes to the desktop's keyring; without one
    // it is written into the settings file.
    bool keepsPasswordInKeyring() const;

    // The program's own text settings (those with a whenAbsent) that hold a
    // value of another type, named in one message for the user; empty when
    // there are none. Such a value reads as missing.
    QString mistypedSettings();

    // Writes every setting of the schema with its default, in the schema's
    // order; the autosave folder is newAutosaveFolder().
    void writeDefaults();
    // The desktop's pictures folder (XDG_PICTURES_DIR) + "/Glimmerscope".
    static QString newAutosaveFolder();

    SettingsFile &file() { return m_file; }

private:
    SettingsFile m_file;
    std::unique_ptr<SecretKeyring> m_keyring;
};
