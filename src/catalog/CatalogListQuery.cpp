#include "CatalogListQuery.h"

#include "CamletRecord.h"
#include "ListCollation.h"
#include "ListTextPool.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

std::vector<CamletListRow> CatalogListQuery::rows(const CatalogFilter &filter, int orderField, bool descending,
                                                  size_t expectedRows) const
{
    std::vector<CamletListRow> rows;
    // After a write the view keeps its size give or take a row; a new filter
    // may give any size, so the vector grows and is trimmed to it below.
    if (expectedRows > 0)
        rows.reserve(expectedRows);
    // The rows are sorted here, by each text's collation key made once, not
    // by SQLite, which would call the collation for every comparison of its
    // sort: in a locale other than C that is a collator's whole comparison.
    const ListText sortText = listText(orderField);
    const QString where = filter.clause();
    const QVariant value = filter.binding();
    // An empty field sorts as the empty text it is shown as.
    const QString order = orderField < 0 || sortText ? QString()
                                                     : QStringLiteral("IFNULL(\"%1\", '') COLLATE %2%3, ")
                                                           .arg(QLatin1String(CamletRecord::Fields[orderField].name),
                                                                QLatin1String(ListCollation::SqlName),
                                                                descending ? QStringLiteral(" DESC") : QString());
    const QString sql =
        QStringLiteral("SELECT \"ID\", \"Name\", \"Country\", \"Continent\", \"Type\", \"Favorites\","
                       " \"Bold\", \"Italic\", \"Underline\", \"Color\" FROM \"%1\"%2 ORDER BY %3\"ID\"")
            .arg(m_table, where, order);
    SqliteStatement query(m_db, sql);
    if (!where.isEmpty())
        query.bind(1, value);
    ListTextPool repeated;
    while (query.step()) {
        CamletListRow row;
        row.id = query.integer(0);
        row.name = query.text(1);
        row.country = repeated.text(query, 2);
        row.continent = repeated.text(query, 3);
        row.type = repeated.text(query, 4);
        row.favorites = query.integer(5) != 0;
        row.bold = query.integer(6) != 0;
        row.italic = query.integer(7) != 0;
        row.underline = query.integer(8) != 0;
        row.color = qint32(query.integer(9));
        rows.push_back(std::move(row));
    }
    if (sortText)
        sortInListOrder(rows, sortText, descending);
    // The list keeps these for as long as the view is shown.
    if (rows.capacity() > rows.size() + rows.size() / 8)
        rows.shrink_to_fit();
    return rows;
}

std::vector<qint64> CatalogListQuery::ids(const CatalogFilter &filter) const
{
    const QString where = filter.clause();
    const QVariant value = filter.binding();
    std::vector<qint64> ids;
    SqliteStatement query(m_db, QStringLiteral("SELECT \"ID\" FROM \"%1\"%2 ORDER BY \"ID\"").arg(m_table, where));
    if (!where.isEmpty())
        query.bind(1, value);
    while (query.step())
        ids.push_back(query.integer(0));
    return ids;
}

CatalogListQuery::ListText CatalogListQuery::listText(int field)
{
    if (field < 0)
        return nullptr;
    const QLatin1String name(CamletRecord::Fields[field].name);
    if (name == QLatin1String("Name"))
        return [](const CamletListRow &row) -> const QString & { return row.name; };
    if (name == QLatin1String("Country"))
        return [](const CamletListRow &row) -> const QString & { return row.country; };
    if (name == QLatin1String("Continent"))
        return [](const CamletListRow &row) -> const QString & { return row.continent; };
    if (name == QLatin1String("Type"))
        return [](const CamletListRow &row) -> const QString & { return row.type; };
    return nullptr; // a field the rows do not hold: SQLite sorts by it
}

void CatalogListQuery::sortInListOrder(std::vector<CamletListRow> &rows, ListText text, bool descending) const
{
    // The rows come in ID order, which a stable sort keeps among equal texts,
    // as the query's "ORDER BY text, ID" does; an empty field is an empty text.
    const std::vector<size_t> order = m_collation.listOrder(
        rows.size(), [&](size_t i) -> const QString & { return text(rows[i]); }, descending);
    std::vector<CamletListRow> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows.swap(sorted);
}
