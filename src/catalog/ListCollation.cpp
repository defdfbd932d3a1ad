#include "ListCollation.h"

#include <QLocale>
#include <cstring>
#include <sqlite3.h>

ListCollation::ListCollation() : m_collator(QLocale())
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(false);
    m_codePointOrder = m_collator.locale().language() == QLocale::C;
}

QCollatorSortKey ListCollation::sortKey(const QString &text) const
{
    // Case-folded first: not every collator back end honours its
    // case-insensitive setting in sort keys.
    return m_collator.sortKey(text.toCaseFolded());
}

int ListCollation::compareUtf8(const char *a, int aSize, const char *b, int bSize) const
{
    if (m_codePointOrder) {
        // The common case, plain ASCII on both sides, without any conversion:
        // folding ASCII lowers A-Z, and UTF-8 bytes compare in code point order.
        const int common = std::min(aSize, bSize);
        int i = 0;
        for (; i < common; ++i) {
            const auto ca = uchar(a[i]), cb = uchar(b[i]);
            if (ca >= 0x80 || cb >= 0x80)
                break;
            const uchar la = ca >= 'A' && ca <= 'Z' ? uchar(ca + 32) : ca;
            const uchar lb = cb >= 'A' && cb <= 'Z' ? uchar(cb + 32) : cb;
            if (la != lb)
                return la < lb ? -1 : 1;
        }
        if (i == common)
            return aSize == bSize ? 0 : aSize < bSize ? -1 : 1;
        // Beyond ASCII: the case-folded texts' code points, compared as their
        // UTF-8 bytes, which is what this locale's sort keys hold.
        const QByteArray fa = QString::fromUtf8(a + i, aSize - i).toCaseFolded().toUtf8();
        const QByteArray fb = QString::fromUtf8(b + i, bSize - i).toCaseFolded().toUtf8();
        const int c = std::memcmp(fa.constData(), fb.constData(), size_t(std::min(fa.size(), fb.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return fa.size() == fb.size() ? 0 : fa.size() < fb.size() ? -1 : 1;
    }
    // A locale's collator compares exactly as its sort keys do.
    return m_collator.compare(QString::fromUtf8(a, aSize).toCaseFolded(), QString::fromUtf8(b, bSize).toCaseFolded());
}

void ListCollation::registerWith(sqlite3 *db) const
{
    sqlite3_create_collation_v2(
        db, SqlName, SQLITE_UTF8, const_cast<ListCollation *>(this),
        [](void *self, int aSize, const void *a, int bSize, const void *b) {
            return static_cast<const ListCollation *>(self)->compareUtf8(static_cast<const char *>(a), aSize,
                                                                         static_cast<const char *>(b), bSize);
        },
        nullptr);
}
