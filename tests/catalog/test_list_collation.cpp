// The list order compared inside SQLite agrees with the sort keys the list
// sorts by in memory, also past the bound of the keys it keeps during a sort.
#include "ListCollation.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class LocaleScope
{
public:
    explicit LocaleScope(const char *name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~LocaleScope() { QLocale::setDefault(QLocale::system()); }
};

int sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

int compare(const ListCollation &collation, const QByteArray &a, const QByteArray &b)
{
    return collation.compareUtf8(a.constData(), int(a.size()), b.constData(), int(b.size()));
}

TEST(ListCollation, comparesAsTheSortKeysDoBeforeAndAfterTheKeptKeysRunOver)
{
    for (const char *locale : {"C", "de_DE", "sv_SE"}) {
        SCOPED_TRACE(locale);
        const LocaleScope scope(locale);
        const ListCollation collation;
        // More texts than the keys kept during one sort, so that the kept
        // keys are dropped in the middle of the comparisons.
        const char *const stems[] = {"Ålesund", "apple", "Église", "straße", "Zebra", "10 cams"};
        QByteArray previous = "eglise";
        for (int i = 0; i < 70000; ++i) {
            const QByteArray text = QByteArray(stems[i % 6]) + ' ' + QByteArray::number(i % 9973);
            const int expected = sign(
                collation.sortKey(QString::fromUtf8(previous)).compare(collation.sortKey(QString::fromUtf8(text))));
            ASSERT_EQ(compare(collation, previous, text), expected)
                << previous.constData() << " / " << text.constData();
            ASSERT_EQ(compare(collation, text, previous), -expected);
            previous = text;
        }
        collation.forget();
        EXPECT_EQ(compare(collation, "Apple", "apple"), 0);
        EXPECT_LT(compare(collation, "apple", "Zebra"), 0);
    }
}

} // namespace
