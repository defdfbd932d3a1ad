#pragma once

#include <QString>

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
};
