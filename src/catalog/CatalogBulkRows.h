#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <vector>

class SqliteDatabase;

// The rows of the catalogue table as stored, below the table's current row
// and view: written one at a time, or many in one transaction (all of them
// or, on any failure, none: one commit waits for the disk once, where a
// commit per row waits for it once per row), and read whole for exchange
// files. Values are bound as given (already converted to the field's type);
// SQLite's failures are thrown as SqliteError for the table to translate.
class CatalogBulkRows final
{
public:
    CatalogBulkRows(SqliteDatabase &db, const QString &table) : m_db(db), m_table(table) {}

    // Each row holds every assignable field in field order.
    void insert(const std::vector<QVariantList> &rows);
    // IDs the table does not hold are passed over.
    void remove(const QList<qint64> &ids);
    void setField(const QList<qint64> &ids, int field, const QVariant &value);

    // One row, committed on its own; returns its ID.
    qint64 insertOne(const QVariantList &values);
    // Writes only the fields whose value differs from the row as it was
    // read (wasRead): a field no one changed keeps its bytes and its type.
    // False when the row is no longer there.
    bool update(qint64 id, const QVariantList &values, const QVariantList &wasRead);
    void removeOne(qint64 id);

    // Every assignable field in field order, flags as bool, numbers as
    // integers, absent texts empty; in ID order. filter is a WHERE clause
    // with parameter ?1 (bound to filterValue), or empty.
    using RowVisitor = std::function<void(const QVariantList &values)>;
    void read(const QString &filter, const QVariant &filterValue, const RowVisitor &visit) const;
    QSet<QString> pictureUrls() const;

private:
    template <typename Work> void inTransaction(Work &&work);

    SqliteDatabase &m_db;
    QString m_table;
};
