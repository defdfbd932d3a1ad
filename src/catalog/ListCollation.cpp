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

// A text's key in the C locale, where the order is that of the case-folded
// code points, which is the byte order of their UTF-8. The first sixteen of
// those bytes are held as two numbers, which settle most comparisons at once;
// the rest is compared from the text itself. An ASCII text (nearly every
// name) needs no copy: folding it lowers A-Z and nothing else, and its UTF-8
// is its characters. Any other text is folded and encoded once.
class CodePointKey
{
public:
    explicit CodePointKey(const QString &text) : m_text(&text)
    {
        const QChar *chars = text.constData();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (chars[i].unicode() >= 0x80) {
                m_folded = text.toCaseFolded().toUtf8();
                m_ascii = false;
                break;
            }
        }
        for (qsizetype i = 0; i < HeadBytes; ++i)
            m_head[i / 8] = m_head[i / 8] << 8 | (i < size() ? byteAt(i) : 0);
    }

    int compare(const CodePointKey &other) const
    {
        for (int word = 0; word < 2; ++word) {
            if (m_head[word] != other.m_head[word])
                return m_head[word] < other.m_head[word] ? -1 : 1;
        }
        const qsizetype common = std::min(size(), other.size());
        for (qsizetype i = HeadBytes; i < common; ++i) {
            const uchar a = byteAt(i), b = other.byteAt(i);
            if (a != b)
                return a < b ? -1 : 1;
        }
        return size() == other.size() ? 0 : size() < other.size() ? -1 : 1;
    }

private:
    static constexpr qsizetype HeadBytes = 16;

    qsizetype size() const { return m_ascii ? m_text->size() : m_folded.size(); }
    uchar byteAt(qsizetype i) const
    {
        if (!m_ascii)
            return uchar(m_folded[i]);
        const char16_t c = m_text->at(i).unicode();
        return uchar(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }

    const QString *m_text; // the text itself, which outlives the sort
    bool m_ascii = true;
    QByteArray m_folded; // beyond ASCII: the folded text's UTF-8
    quint64 m_head[2] = {0, 0};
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
    return sortedBy<QCollatorSortKey>(count, textAt, descending, [this](const QString &text) { return sortKey(text); });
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
