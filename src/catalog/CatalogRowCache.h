#pragma once

#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

class SqliteDatabase;
class SqliteStatement;

// The rows of the catalogue's view, read ahead in blocks around the one asked
// for: a walk over the view then costs one query per block instead of one per
// row. Rows are matched to the view by their ID, so a row that another
// connection has deleted meanwhile reads as empty and its neighbours keep
// their own values.
class CatalogRowCache final
{
public:
    CatalogRowCache();
    ~CatalogRowCache();
    CatalogRowCache(const CatalogRowCache &) = delete;
    CatalogRowCache &operator=(const CatalogRowCache &) = delete;

    // Reads from this table of this connection from now on; nullptr detaches.
    void attach(SqliteDatabase *db, const QString &table);
    // Forgets the rows read so far (the view has changed).
    void clear();

    // The values of the row at position pos of the view, in field order; an
    // empty list when that row is no longer in the table. Throws SqliteError.
    const QVariantList &row(const std::vector<qint64> &viewIds, size_t pos);

private:
    void readBlock(const std::vector<qint64> &viewIds, size_t first);

    static constexpr size_t BlockSize = 64;

    SqliteDatabase *m_db = nullptr;
    QString m_table;
    std::unique_ptr<SqliteStatement> m_query; // prepared once: a walk reads every block
    std::vector<QVariantList> m_block;        // rows of the view from m_blockStart on
    size_t m_blockStart = 0;
};
