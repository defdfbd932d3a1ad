#pragma once

#include "CamletListRow.h"
#include "CatalogFilter.h"

#include <QString>

#include <vector>

class ListCollation;
class SqliteDatabase;

// Reads the rows of a view as the camlet list shows them, in list order: by
// one field in the list's collation, rows with equal texts in ID order;
// without a field, in ID order. SQLite's failures are thrown as SqliteError
// for the table to translate.
class CatalogListQuery final
{
public:
    CatalogListQuery(SqliteDatabase &db, const QString &table, const ListCollation &collation)
        : m_db(db), m_table(table), m_collation(collation)
    {
    }

    // orderField -1 for ID order. expectedRows sizes the result when the
    // caller knows roughly how many come (0 when it does not). Throws
    // CatalogError for a filter value that does not fit its field.
    std::vector<CamletListRow> rows(const CatalogFilter &filter, int orderField, bool descending,
                                    size_t expectedRows) const;

    // The IDs of the view's rows, in ID order.
    std::vector<qint64> ids(const CatalogFilter &filter) const;

private:
    // The text of a list row that a field of the list order gives; none for
    // a field the rows do not hold.
    using ListText = const QString &(*)(const CamletListRow &);
    static ListText listText(int field);
    void sortInListOrder(std::vector<CamletListRow> &rows, ListText text, bool descending) const;

    SqliteDatabase &m_db;
    QString m_table;
    const ListCollation &m_collation;
};
