#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class SqliteDatabase;
class SqliteStatement;

// The file that holds the user's settings tree: keys and typed values, names
// compared without regard to case. The store keeps one connection to the file
// for its whole life (shared with the process's other stores of the same file)
// and a copy of the values it has read or written, which every read first
// checks against the file's data version: another process's write is seen at
// the next read, and a read of an unchanged file costs no query. Each write is one durable transaction, and
// several processes may use the file at once (a writer waits a few seconds for another's lock).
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

    // Checks the file before the program relies on it. Only a file that SQLite
    // reports as damaged, or that is not a Glimmerscope store, is moved aside
    // so that the program starts as on a first run; a file that is locked by
    // another program or that the user may not read or write is left where it
    // is. Narrows a file readable by others to the user alone. Returns a
    // message for the user, or empty when all is well.
    QString recoverIfDamaged();

    // Value names of a key in the order they were first written (for tests and
    // diagnostics).
    QStringList valueNames(const QString &key) const;

    struct Connection; // public only so that the file's table of open connections can name it

private:
    struct Statements;
    struct Cache;
    // The process's copy of what it read and wrote, emptied first when another
    // connection has committed since the last look.
    Cache &freshCache() const;
    SqliteDatabase *connect(bool forWriting) const;
    // A prepared statement of the open connection, or nullptr while the file
    // has no tables yet (an empty file that no one has written to).
    SqliteStatement *statement(std::unique_ptr<SqliteStatement> Statements::*which, const char *sql) const;

    QString m_path;
    mutable std::shared_ptr<Connection> m_connection;
};
