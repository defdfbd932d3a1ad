#pragma once

#include "SqliteError.h"

#include <QString>
#include <QtGlobal>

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
    int changes() const;
    sqlite3 *handle() const { return m_db; }

    [[noreturn]] void raise(int code) const;

private:
    sqlite3 *m_db = nullptr;
};
