#pragma once

#include <QString>

#include <memory>

class ListCollation;
class SqliteDatabase;

// The on-disk form of the catalogue table. The program itself never creates a
// table; the build's catalogue maker, the tests and the benchmarks do.
class CatalogSchema final
{
public:
    // The catalogue's table in the program's Data folder.
    static QString catalogTableName() { return QStringLiteral("Glimdeck"); }
    // The table's file inside its folder: "<folder>/<table>.sqlite".
    static QString tableFile(const QString &folder, const QString &table);
    // Creates an empty table file; fails when the file exists.
    static void create(const QString &folder, const QString &table);
    // The column list of the table, in field order, quoted for SQL.
    static QString columnList();

    // Opens "<folder>/<table>" for reading and writing, with the list's
    // collation known to the connection (the collation must outlive it).
    // Throws CatalogError when the folder, the file or the table with every
    // field the program uses is not there.
    static std::unique_ptr<SqliteDatabase> open(const QString &folder, const QString &table,
                                                const ListCollation &collation);
    // SQLite's quick integrity check: "ok", or what is damaged. Throws SqliteError.
    static QString quickCheck(SqliteDatabase &db);
};
