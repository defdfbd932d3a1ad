#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

class SqliteDatabase;

// Changes many rows of the catalogue table in one transaction: all of them
// or, on any failure, none. One commit waits for the disk once, where a
// commit per row waits for it once per row. Values are bound as given
// (already converted to the field's type); SQLite's failures are thrown as
// SqliteError for the table to translate.
class CatalogBulkRows final
{
public:
    CatalogBulkRows(SqliteDatabase &db, const QString &table) : m_db(db), m_table(table) {}

    // Each row holds every assignable field in field order.
    void insert(const std::vector<QVariantList> &rows);
    // IDs the table does not hold are passed over.
    void remove(const QList<qint64> &ids);
    void setField(const QList<qint64> &ids, int field, const QVariant &value);

private:
    template <typename Work> void inTransaction(Work &&work);

    SqliteDatabase &m_db;
    QString m_table;
};
