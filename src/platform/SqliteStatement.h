#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QtGlobal>

class SqliteDatabase;
struct sqlite3_stmt;

// A prepared statement with bound parameters. Values from outside never become
// part of the SQL text; they are always bound here.
class SqliteStatement final
{
public:
    SqliteStatement(const SqliteDatabase &db, const char *sql);
    SqliteStatement(const SqliteDatabase &db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void bind(int index, const QString &value);
    void bind(int index, qint64 value);
    void bindNull(int index);
    void bind(int index, const QVariant &value);

    // Advances to the next result row; false when the statement is done.
    bool step();
    void reset();

    // Resets the statement when it goes, also after a failed step: a
    // statement kept prepared and left in the middle of its rows would hold
    // its read lock and keep other processes from writing.
    struct ResetOnExit
    {
        SqliteStatement &statement;
        ~ResetOnExit() { statement.reset(); }
    };

    bool isNull(int column) const;
    QString text(int column) const;
    // The column's text as SQLite holds it (UTF-8), valid until the next
    // step or reset; a null view for NULL.
    QByteArrayView utf8(int column) const;
    qint64 integer(int column) const;
    QVariant value(int column) const;

private:
    const SqliteDatabase &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};
