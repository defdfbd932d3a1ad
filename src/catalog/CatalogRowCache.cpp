#include "CatalogRowCache.h"

#include "CamletRecord.h"
#include "CatalogSchema.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

CatalogRowCache::CatalogRowCache() = default;

CatalogRowCache::~CatalogRowCache() = default;

void CatalogRowCache::attach(SqliteDatabase *db, const QString &table)
{
    m_query.reset(); // a statement must go before its connection
    m_block.clear();
    m_db = db;
    m_table = table;
}

void CatalogRowCache::clear()
{
    m_block.clear();
}

const QVariantList &CatalogRowCache::row(const std::vector<qint64> &viewIds, size_t pos)
{
    if (pos < m_blockStart || pos >= m_blockStart + m_block.size())
        readBlock(viewIds, pos);
    return m_block[pos - m_blockStart];
}

void CatalogRowCache::readBlock(const std::vector<qint64> &viewIds, size_t first)
{
    m_block.clear();
    m_blockStart = first;
    const size_t last = std::min(viewIds.size(), first + BlockSize) - 1;
    if (!m_query)
        m_query = std::make_unique<SqliteStatement>(
            *m_db, QStringLiteral("SELECT %1 FROM \"%2\" WHERE \"ID\" BETWEEN ?1 AND ?2 ORDER BY \"ID\"")
                       .arg(CatalogSchema::columnList(), m_table));
    SqliteStatement &query = *m_query;
    query.reset();
    query.bind(1, viewIds[first]);
    query.bind(2, viewIds[last]);
    std::vector<QVariantList> block(last - first + 1);
    // Both the rows found and the view are in ID order: one merge pass. The
    // range may hold rows outside the view (skipped) and may lack rows of the
    // view that are gone meanwhile (left empty).
    size_t next = first;
    try {
        while (next <= last && query.step()) {
            const qint64 id = query.integer(CamletRecord::ID);
            while (next <= last && viewIds[next] < id)
                ++next;
            if (next > last || viewIds[next] != id)
                continue;
            QVariantList &row = block[next - first];
            row.reserve(CamletRecord::FieldCount);
            for (int i = 0; i < CamletRecord::FieldCount; ++i)
                row << query.value(i);
            ++next;
        }
    } catch (...) {
        query.reset();
        throw;
    }
    query.reset();
    m_block = std::move(block);
}
