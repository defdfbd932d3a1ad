#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>

#include <functional>
#include <vector>

struct sqlite3;

// The order in which the camlet list shows its texts: the locale's collation
// without regard to case. The list and the catalogue sort by its keys in
// memory, and SQLite sorts by it where a query orders by a field the list's
// rows do not hold, so all give exactly the same order.
class ListCollation final
{
public:
    // The name under which a connection knows it ("ORDER BY x COLLATE ...").
    static constexpr char SqlName[] = "LISTORDER";

    ListCollation();

    // Keys that compare (QCollatorSortKey::compare) in list order.
    QCollatorSortKey sortKey(const QString &text) const;
    // The positions 0 .. count - 1 in the list order of their texts; equal
    // texts keep their order (a stable sort), descending or not.
    std::vector<size_t> listOrder(size_t count, const std::function<const QString &(size_t)> &textAt,
                                  bool descending) const;
    // Compares two UTF-8 texts in list order.
    int compareUtf8(const char *a, int aSize, const char *b, int bSize) const;

    // Makes the collation known to a connection under SqlName; the collation
    // must outlive the connection.
    void registerWith(sqlite3 *db) const;

private:
    QCollator m_collator;
    bool m_codePointOrder; // the C locale: case-folded code points, nothing else
};
