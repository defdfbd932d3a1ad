#include "SqliteDatabase.h"

#include <sqlite3.h>

SqliteDatabase::SqliteDatabase(const QString &path, Mode mode)
{
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::ReadWriteCreate)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(rc & 0xff, message);
    }
    sqlite3_extended_result_codes(m_db, 0);
    // Another process may be writing the same file: wait for it rather than fail.
    sqlite3_busy_timeout(m_db, DefaultBusyTimeoutMs);
}

void SqliteDatabase::setBusyTimeout(int ms)
{
    sqlite3_busy_timeout(m_db, ms);
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::exec(const char *sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(rc);
}

std::optional<quint32> SqliteDatabase::fileChangeCounter() const
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return std::nullopt;
    // Bytes 18 and 19 of the header: 1 for a rollback journal, 2 for a
    // write-ahead log; bytes 24 to 27: the counter, big-endian. SQLite's own
    // descriptor is used: closing another one of the same file would drop the
    // locks SQLite holds.
    unsigned char header[10] = {};
    if (file->pMethods->xRead(file, header, int(sizeof header), 18) != SQLITE_OK)
        return std::nullopt;
    if (header[0] != 1 || header[1] != 1)
        return std::nullopt;
    return quint32(header[6]) << 24 | quint32(header[7]) << 16 | quint32(header[8]) << 8 | quint32(header[9]);
}

qint64 SqliteDatabase::dataVersion() const
{
    sqlite3_stmt *query = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &query, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(query);
    const qint64 version = rc == SQLITE_ROW ? sqlite3_column_int64(query, 0) : 0;
    sqlite3_finalize(query);
    if (rc != SQLITE_ROW)
        raise(rc);
    return version;
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

void SqliteDatabase::raise(int code) const
{
    throw SqliteError(code & 0xff, sqlite3_errmsg(m_db));
}
