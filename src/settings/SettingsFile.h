#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class SqliteDatabase;

// The file that holds the user's settings tree: keys and typed values, names
// compared without regard to case. Every call reads or writes the file as it
// is on disk (nothing is cached), each write is one durable transaction, and
// several processes may use the file at once.
class SettingsFile final
{
public:
    enum class Type { Text = 1, ExpandText = 2, Flag = 4 };
    struct Value
    {
        Type type = Type::Text;
        QVariant data;
    };

    explicit SettingsFile(QString path);
    ~SettingsFile();
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;

    // ~/.config/Quillfen/Glimmerscope/settings.sqlite (or under $XDG_CONFIG_HOME).
    static QString defaultPath();

    const QString &path() const { return m_path; }

    bool keyExists(const QString &key) const;
    // Creates the key and every missing key above it.
    void createKey(const QString &key);
    std::optional<Value> readValue(const QString &key, const QString &name) const;
    void writeValue(const QString &key, const QString &name, const Value &value);

    // Checks the file; a damaged or foreign one is moved aside so the program
    // can start as on a first run. Returns a message for the user, or empty.
    QString recoverIfDamaged();

    // Value names of a key in the order they were first written (for tests and
    // diagnostics).
    QStringList valueNames(const QString &key) const;

    // Closes the connection that the calls above keep open between them.
    // Values are never cached: every call reads the file as it is now.
    void release();

private:
    SqliteDatabase *connect(bool forWriting) const;

    QString m_path;
    mutable std::unique_ptr<SqliteDatabase> m_db;
    mutable bool m_schemaReady = false;
};
