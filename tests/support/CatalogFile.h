#pragma once

#include "CamletListRow.h"
#include "CamletRecord.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QStringList>
#include <QVariant>
#include <vector>

// The catalogue file as another program sees it: rows read and changed
// through a connection of its own, beside the table a window holds open.
class CatalogFile
{
public:
    // The IDs of the rows in the catalogue file in folder, in ID order; with a
    // category, only the rows whose Category is that text exactly.
    static std::vector<qint64> ids(const QString &folder, const QString &category = {})
    {
        const CatalogFile file(folder);
        SqliteStatement query(
            file.m_db, category.isNull()
                           ? QStringLiteral("SELECT ID FROM \"%1\" ORDER BY ID").arg(file.m_table)
                           : QStringLiteral("SELECT ID FROM \"%1\" WHERE Category = ?1 ORDER BY ID").arg(file.m_table));
        if (!category.isNull())
            query.bind(1, category);
        std::vector<qint64> all;
        while (query.step())
            all.push_back(query.integer(0));
        return all;
    }

    // Every row the file holds, whatever view a table shows.
    static int rowCount(const QString &folder) { return int(ids(folder).size()); }

    // Makes the first row that the table's list shows under exactly this name
    // current, as a click on it does; false when the list shows none.
    static bool selectListed(CatalogTable &table, const QString &name)
    {
        for (const CamletListRow &row : table.listRows()) {
            if (row.name == name)
                return table.moveToId(row.id);
        }
        return false;
    }

    explicit CatalogFile(const QString &folder, const QString &table = CatalogSchema::catalogTableName())
        : m_table(table), m_db(CatalogSchema::tableFile(folder, table), SqliteDatabase::Mode::ReadWriteExisting)
    {
    }

    // Every field of the first row with this name, as stored and in field
    // order; empty when no row has the name.
    QStringList row(const QString &name) const
    {
        SqliteStatement select(m_db, QStringLiteral("SELECT %1 FROM \"%2\" WHERE \"Name\" = ?1 ORDER BY \"ID\" LIMIT 1")
                                         .arg(CatalogSchema::columnList(), m_table));
        select.bind(1, name);
        QStringList values;
        if (select.step()) {
            for (int i = 0; i < CamletRecord::FieldCount; ++i)
                values << select.text(i);
        }
        return values;
    }
    bool contains(const QString &name) const { return !row(name).isEmpty(); }

    // Sets one field of every row with this name.
    void setField(const QString &name, CamletRecord::Field field, const QVariant &value)
    {
        SqliteStatement update(m_db, QStringLiteral("UPDATE \"%1\" SET \"%2\" = ?1 WHERE \"Name\" = ?2")
                                         .arg(m_table, QLatin1String(CamletRecord::Fields[field].name)));
        update.bind(1, value);
        update.bind(2, name);
        update.step();
    }
    void remove(const QString &name)
    {
        SqliteStatement remove(m_db, QStringLiteral("DELETE FROM \"%1\" WHERE \"Name\" = ?1").arg(m_table));
        remove.bind(1, name);
        remove.step();
    }

private:
    QString m_table;
    SqliteDatabase m_db;
};
