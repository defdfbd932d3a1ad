#pragma once

#include "SqliteError.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct sqlite3;

// One open SQLite connection. Opening never creates a file unless asked to, so
// a missing catalogue is reported instead of silently made anew.
class SqliteDatabase final
{
public:
    enum class Mode { ReadWriteExisting, ReadWriteCreate };

    SqliteDatabase(const QString &path, Mode mode);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Runs constant SQL without parameters (schema, pragmas, BEGIN/COMMIT).
    void exec(const char *sql);
    qint64 lastInsertRowId() const;
    // How long a statement waits for another connection's lock before it
    // fails as busy; DefaultBusyTimeoutMs unless set.
    static constexpr int DefaultBusyTimeoutMs = 5000;
    void setBusyTimeout(int ms);
    int changes() const;
    sqlite3 *handle() const { return m_db; }

    // The file's change counter, which every commit of any connection moves in
    // a file with a rollback journal, read from the file as it is now without
    // taking a lock: a system call instead of a read transaction. Nothing for a
    // file in write-ahead-log mode (where commits leave it alone), an empty
    // file, or when the read fails.
    std::optional<quint32> fileChangeCounter() const;
    // PRAGMA data_version: moves when another connection commits to the file.
    qint64 dataVersion() const;

    [[noreturn]] void raise(int code) const;

private:
    sqlite3 *m_db = nullptr;
};
