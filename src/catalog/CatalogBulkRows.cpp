#include "CatalogBulkRows.h"

#include "CamletRecord.h"
#include "CatalogSchema.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

template <typename Work> void CatalogBulkRows::inTransaction(Work &&work)
{
    m_db.exec("BEGIN IMMEDIATE");
    try {
        // A statement is prepared against the schema this connection read
        // last: a trigger or table another program dropped since would fail
        // it ("no such table"). Reading the schema's table checks that
        // schema against the file's and reads it again when it changed.
        m_db.exec("SELECT 1 FROM sqlite_master LIMIT 1");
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

namespace {

// The assignable fields, without the ID.
QString assignableColumns()
{
    QString columns = CatalogSchema::columnList();
    columns.chop(QStringLiteral(", \"ID\"").size());
    return columns;
}

QString insertStatement(const QString &table)
{
    QString placeholders;
    for (int i = 1; i <= CamletRecord::AssignableFieldCount; ++i)
        placeholders += (i > 1 ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(i);
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, assignableColumns(), placeholders);
}

} // namespace

void CatalogBulkRows::insert(const std::vector<QVariantList> &rows)
{
    inTransaction([&] {
        SqliteStatement insert(m_db, insertStatement(m_table));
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

qint64 CatalogBulkRows::insertOne(const QVariantList &values)
{
    SqliteStatement insert(m_db, insertStatement(m_table));
    for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
        insert.bind(i + 1, values[i]);
    insert.step();
    return m_db.lastInsertRowId();
}

bool CatalogBulkRows::update(qint64 id, const QVariantList &values, const QVariantList &wasRead)
{
    QString assignments;
    for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i) {
        if (values[i] == wasRead.value(i) && values[i].isNull() == wasRead.value(i).isNull())
            continue;
        assignments += (assignments.isEmpty() ? QString() : QStringLiteral(", ")) + CamletRecord::quotedName(i) +
                       QStringLiteral(" = ?") + QString::number(i + 1);
    }
    if (assignments.isEmpty()) // still finds out whether the row is there
        assignments = CamletRecord::quotedName(CamletRecord::ID) + QStringLiteral(" = ") +
                      CamletRecord::quotedName(CamletRecord::ID);
    SqliteStatement update(m_db, QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"ID\" = ?%3")
                                     .arg(m_table, assignments)
                                     .arg(CamletRecord::AssignableFieldCount + 1));
    for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
        update.bind(i + 1, values[i]);
    update.bind(CamletRecord::AssignableFieldCount + 1, id);
    update.step();
    return m_db.changes() != 0;
}

void CatalogBulkRows::removeOne(qint64 id)
{
    SqliteStatement remove(m_db, QStringLiteral("DELETE FROM \"%1\" WHERE \"ID\" = ?1").arg(m_table));
    remove.bind(1, id);
    remove.step();
}

void CatalogBulkRows::read(const QString &filter, const QVariant &filterValue, const RowVisitor &visit) const
{
    using CamletRecord::FieldType;
    SqliteStatement query(
        m_db, QStringLiteral("SELECT %1 FROM \"%2\"%3 ORDER BY \"ID\"").arg(assignableColumns(), m_table, filter));
    if (!filter.isEmpty())
        query.bind(1, filterValue);
    QVariantList values;
    while (query.step()) {
        values.clear();
        for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i) {
            const QVariant value = query.value(i);
            switch (CamletRecord::Fields[i].type) {
            case FieldType::Text:
                values.append(value.isNull() ? QString() : value.toString());
                break;
            case FieldType::Integer:
                values.append(value.toLongLong());
                break;
            case FieldType::Boolean:
                values.append(value.toLongLong() != 0);
                break;
            }
        }
        visit(values);
    }
}

QSet<QString> CatalogBulkRows::pictureUrls() const
{
    QSet<QString> urls;
    SqliteStatement query(m_db, QStringLiteral("SELECT \"PictureURL\" FROM \"%1\"").arg(m_table));
    while (query.step())
        urls.insert(query.text(0));
    return urls;
}
