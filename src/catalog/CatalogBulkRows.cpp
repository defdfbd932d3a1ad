#include "CatalogBulkRows.h"

#include "CamletRecord.h"
#include "CatalogSchema.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

template <typename Work> void CatalogBulkRows::inTransaction(Work &&work)
{
    m_db.exec("BEGIN IMMEDIATE");
    try {
        work();
        m_db.exec("COMMIT");
    } catch (...) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const SqliteError &) {
            // SQLite may have rolled back already (a full disk, I/O errors).
        }
        throw;
    }
}

void CatalogBulkRows::insert(const std::vector<QVariantList> &rows)
{
    QString placeholders;
    for (int i = 1; i <= CamletRecord::AssignableFieldCount; ++i)
        placeholders += (i > 1 ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(i);
    QString columns = CatalogSchema::columnList();
    columns.chop(QStringLiteral(", \"ID\"").size());
    inTransaction([&] {
        SqliteStatement insert(
            m_db, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(m_table, columns, placeholders));
        for (const QVariantList &values : rows) {
            const SqliteStatement::ResetOnExit done{insert};
            for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
                insert.bind(i + 1, values[i]);
            insert.step();
        }
    });
}

void CatalogBulkRows::remove(const QList<qint64> &ids)
{
    inTransaction([&] {
        SqliteStatement remove(m_db, QStringLiteral("DELETE FROM \"%1\" WHERE \"ID\" = ?1").arg(m_table));
        for (qint64 id : ids) {
            const SqliteStatement::ResetOnExit done{remove};
            remove.bind(1, id);
            remove.step();
        }
    });
}

void CatalogBulkRows::setField(const QList<qint64> &ids, int field, const QVariant &value)
{
    inTransaction([&] {
        SqliteStatement update(m_db, QStringLiteral("UPDATE \"%1\" SET \"%2\" = ?1 WHERE \"ID\" = ?2")
                                         .arg(m_table, QLatin1String(CamletRecord::Fields[field].name)));
        for (qint64 id : ids) {
            const SqliteStatement::ResetOnExit done{update};
            update.bind(1, value);
            update.bind(2, id);
            update.step();
        }
    });
}
