#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;

// The order in which the camlet list shows its texts: the locale's collation
// without regard to case. The list sorts by it in memory and the catalogue
// asks SQLite to sort by it, so both give exactly the same order.
class ListCollation final
{
public:
    // The name under which a connection knows it ("ORDER BY x COLLATE ...").
    static constexpr char SqlName[] = "LISTORDER";

    ListCollation();

    // Keys that compare (QCollatorSortKey::compare) in list order.
    QCollatorSortKey sortKey(const QString &text) const;
    // Compares two UTF-8 texts in list order. Outside the C locale each
    // text's sort key is made once and kept for the comparisons that follow,
    // until forget(): a sort compares every text many times.
    int compareUtf8(const char *a, int aSize, const char *b, int bSize) const;
    // Drops the kept sort keys, once a sort is done.
    void forget() const;

    // Makes the collation known to a connection under SqlName; the collation
    // must outlive the connection.
    void registerWith(sqlite3 *db) const;

private:
    const QCollatorSortKey &keyOf(std::string_view utf8) const;

    struct TextHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    QCollator m_collator;
    bool m_codePointOrder; // the C locale: case-folded code points, nothing else
    // The keys of one sort, by text; used by one connection at a time.
    mutable std::unordered_map<std::string, QCollatorSortKey, TextHash, std::equal_to<>> m_keys;
};
