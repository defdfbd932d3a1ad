#pragma once

#include <QString>
#include <QVariant>

#include <map>
#include <memory>

class SqliteDatabase;
class SqliteStatement;

// Looks up one field of the first row (in ID order) whose key field holds a
// value, in the whole table. Each pair of fields gets its statement prepared
// at its first use and kept: a viewer looks up its interval after every
// picture. Must go before the connection does. SQLite's failures are thrown
// as SqliteError for the table to translate.
class CatalogLookup final
{
public:
    CatalogLookup(SqliteDatabase &db, const QString &table);
    ~CatalogLookup();
    CatalogLookup(const CatalogLookup &) = delete;
    CatalogLookup &operator=(const CatalogLookup &) = delete;

    // keyValue already converted to the key field's type. A flag comes as
    // "True" or "False", an empty field as an empty text, no row as an
    // invalid QVariant.
    QVariant value(int keyField, const QVariant &keyValue, int resultField);

private:
    SqliteDatabase &m_db;
    QString m_table;
    std::map<std::pair<int, int>, std::unique_ptr<SqliteStatement>> m_statements;
};
