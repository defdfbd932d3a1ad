#include "ListCollation.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <numeric>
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

namespace {

// A text's key in the C locale: its case-folded code points as UTF-8, which
// compare as bytes in code point order, with its first eight bytes as one
// number that settles most comparisons at once.
struct CodePointKey
{
    quint64 head = 0;
    QByteArray bytes;

    explicit CodePointKey(const QString &text)
    {
        const qsizetype n = text.size();
        const QChar *chars = text.constData();
        bool ascii = true;
        for (qsizetype i = 0; i < n && ascii; ++i)
            ascii = chars[i].unicode() < 0x80;
        if (ascii) {
            // Folding ASCII lowers A-Z, and nothing else.
            bytes.resize(n);
            char *out = bytes.data();
            for (qsizetype i = 0; i < n; ++i) {
                const char16_t c = chars[i].unicode();
                out[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
            }
        } else {
            bytes = text.toCaseFolded().toUtf8();
        }
        for (qsizetype i = 0; i < 8; ++i)
            head = head << 8 | (i < bytes.size() ? uchar(bytes[i]) : 0);
    }

    int compare(const CodePointKey &other) const
    {
        if (head != other.head)
            return head < other.head ? -1 : 1;
        const int c = std::memcmp(bytes.constData(), other.bytes.constData(),
                                  size_t(std::min(bytes.size(), other.bytes.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return bytes.size() == other.bytes.size() ? 0 : bytes.size() < other.bytes.size() ? -1 : 1;
    }
};

template <typename Key>
std::vector<size_t> sortedBy(size_t count, const std::function<const QString &(size_t)> &textAt, bool descending,
                             const std::function<Key(const QString &)> &keyOf)
{
    std::vector<Key> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i)
        keys.push_back(keyOf(textAt(i)));
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = keys[a].compare(keys[b]);
        return descending ? c > 0 : c < 0;
    });
    return order;
}

} // namespace

std::vector<size_t> ListCollation::listOrder(size_t count, const std::function<const QString &(size_t)> &textAt,
                                             bool descending) const
{
    if (m_codePointOrder) {
        return sortedBy<CodePointKey>(count, textAt, descending,
                                      [](const QString &text) { return CodePointKey(text); });
    }
    return sortedBy<QCollatorSortKey>(count, textAt, descending,
                                      [this](const QString &text) { return sortKey(text); });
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
