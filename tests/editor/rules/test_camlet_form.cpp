#include "CamletForm.h"
#include "CamletRecord.h"
#include "CountryList.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// A row as the catalogue hands it over, in field order.
QVariantList row(const QString &category, const QString &country, const QVariant &update, const QVariant &icq,
                 const QVariant &color, const QString &description = QString())
{
    return {QStringLiteral("Harbour"),
            QStringLiteral("http://cams.example/harbour.jpg"),
            description,
            update,
            category,
            QStringLiteral("europe"),
            QStringLiteral("Street"),
            true,
            QStringLiteral("http://harbour.example"),
            QStringLiteral("owner@harbour.example"),
            icq,
            country,
            QStringLiteral("Ann"),
            false,
            true,
            false,
            color};
}

} // namespace

struct NumberCase
{
    const char *typed;
    qint32 stored;
};

class StoredNumber : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(StoredNumber, isTheDecimalValueOrZero)
{
    EXPECT_EQ(CamletForm::storedNumber(QString::fromLatin1(GetParam().typed)), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Boxes, StoredNumber,
                         ::testing::Values(NumberCase{"", 0}, NumberCase{"0", 0}, NumberCase{"15", 15},
                                           NumberCase{"2147483647", 2147483647}, NumberCase{"2147483648", 0},
                                           NumberCase{"-2147483648", -2147483647 - 1}, NumberCase{"-2147483649", 0},
                                           NumberCase{"12a", 0}, NumberCase{"99999999999999999999", 0},
                                           NumberCase{"0x1F", 0}));

TEST(CamletForm, zeroAndMissingNumbersShowAsEmptyBoxes)
{
    EXPECT_EQ(CamletForm::shownNumber(QVariant(qint64(0))), QString());
    EXPECT_EQ(CamletForm::shownNumber(QVariant()), QString());
    EXPECT_EQ(CamletForm::shownNumber(QVariant(qint64(30))), QStringLiteral("30"));
    EXPECT_EQ(CamletForm::shownNumber(QVariant(qint64(-7))), QStringLiteral("-7"));
}

struct DescriptionCase
{
    const char *memo;
    const char *stored;
};

class Description : public ::testing::TestWithParam<DescriptionCase>
{
};

TEST_P(Description, storesEveryLineWithCrLfAndShowsItBackUnchanged)
{
    const QString memo = QString::fromUtf8(GetParam().memo);
    const QString stored = QString::fromUtf8(GetParam().stored);
    EXPECT_EQ(CamletForm::storedDescription(memo), stored);
    // Showing the stored text and storing it again must not add a line.
    EXPECT_EQ(CamletForm::storedDescription(CamletForm::shownDescription(stored)), stored);
}

INSTANTIATE_TEST_SUITE_P(Memo, Description,
                         ::testing::Values(DescriptionCase{"", ""}, DescriptionCase{"one", "one\r\n"},
                                           DescriptionCase{"one\ntwo", "one\r\ntwo\r\n"},
                                           DescriptionCase{"one\ntwo\n", "one\r\ntwo\r\n"},
                                           DescriptionCase{"one\n\nthree", "one\r\n\r\nthree\r\n"}));

TEST(CamletForm, storedDescriptionsFromElsewhereShowAsTheirLines)
{
    EXPECT_EQ(CamletForm::shownDescription(QStringLiteral("a\r\nb\r\n")), QStringLiteral("a\nb"));
    EXPECT_EQ(CamletForm::shownDescription(QStringLiteral("single line")), QStringLiteral("single line"));
    EXPECT_EQ(CamletForm::shownDescription(QStringLiteral("a\rb")), QStringLiteral("a\nb"));
}

TEST(CamletForm, listsSelectTheirEntryWithoutRegardToCaseAndStoreTheEntrysOwnText)
{
    const QVariantList r = row(QStringLiteral("User cams"), QStringLiteral("united states (alaska)"), 30, 0, 0);
    const CamletFormValues v = CamletForm::fromRow(r);
    EXPECT_EQ(v.category, 5);
    EXPECT_EQ(v.continent, CountryList::continentIndex(QStringLiteral("Europe")));
    EXPECT_EQ(v.country, CountryList::countryIndex(QStringLiteral("United States (Alaska)")));
    const QVariantList stored = CamletForm::toRow(v);
    EXPECT_EQ(stored[CamletRecord::Category].toString(), QStringLiteral("User Cams"));
    EXPECT_EQ(stored[CamletRecord::Continent].toString(), QStringLiteral("Europe"));
    EXPECT_EQ(stored[CamletRecord::Country].toString(), QStringLiteral("United States (Alaska)"));
}

TEST(CamletForm, textsNotInTheListsLeaveNoSelectionAndStoreEmptyText)
{
    const CamletFormValues v = CamletForm::fromRow(row(QStringLiteral("Cats"), QStringLiteral("Atlantis"), 30, 0, 0));
    EXPECT_EQ(v.category, -1);
    EXPECT_EQ(v.country, -1);
    const QVariantList stored = CamletForm::toRow(v);
    EXPECT_EQ(stored[CamletRecord::Category].toString(), QString());
    EXPECT_EQ(stored[CamletRecord::Country].toString(), QString());
}

TEST(CamletForm, theCategoryListOffersFavoritesAsAPlainCategory)
{
    const QStringList expected = {
        QStringLiteral("World"),   QStringLiteral("Animals"),   QStringLiteral("People"),    QStringLiteral("Space"),
        QStringLiteral("Weather"), QStringLiteral("User Cams"), QStringLiteral("Favorites"),
    };
    EXPECT_EQ(CamletForm::categories(), expected);
    CamletFormValues v;
    v.category = 6;
    v.favorites = false;
    const QVariantList stored = CamletForm::toRow(v);
    EXPECT_EQ(stored[CamletRecord::Category].toString(), QStringLiteral("Favorites"));
    EXPECT_EQ(stored[CamletRecord::Favorites].toBool(), false);
}

TEST(CamletForm, blackIsStoredAsTheWindowTextColour)
{
    CamletFormValues v;
    v.color = 0;
    EXPECT_EQ(CamletForm::toRow(v)[CamletRecord::Color].toLongLong(), -2147483640);
    v.color = 0x0000ff; // red
    EXPECT_EQ(CamletForm::toRow(v)[CamletRecord::Color].toLongLong(), 255);
    v.color = 0x80000008u;
    EXPECT_EQ(CamletForm::toRow(v)[CamletRecord::Color].toLongLong(), -2147483640);
}

TEST(CamletForm, aStoredSystemColourIsShownAsItsCode)
{
    EXPECT_EQ(CamletForm::fromRow(row(QString(), QString(), 0, 0, qint64(-2147483640))).color, 0x80000008u);
    EXPECT_EQ(CamletForm::fromRow(row(QString(), QString(), 0, 0, QVariant())).color, 0u);
}

TEST(CamletForm, aRowShownAndStoredComesBackFieldForField)
{
    const QVariantList original = row(QStringLiteral("Weather"), QStringLiteral("Norway"), qint64(45), qint64(123456),
                                      qint64(0x00336699), QStringLiteral("Fjord\r\nview\r\n"));
    const CamletFormValues v = CamletForm::fromRow(original);
    EXPECT_EQ(v.update, QStringLiteral("45"));
    EXPECT_EQ(v.icq, QStringLiteral("123456"));
    EXPECT_EQ(v.description, QStringLiteral("Fjord\nview"));
    const QVariantList stored = CamletForm::toRow(v);
    ASSERT_EQ(stored.size(), CamletRecord::AssignableFieldCount);
    QVariantList expected = original;
    expected[CamletRecord::Continent] = QStringLiteral("Europe"); // the entry's own spelling
    for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
        EXPECT_EQ(stored[i].toString(), expected[i].toString()) << CamletRecord::Fields[i].name;
}

TEST(CamletForm, emptyNumberBoxesAreStoredAsZero)
{
    const CamletFormValues v = CamletForm::fromRow(row(QStringLiteral("World"), QString(), qint64(0), qint64(0), 0));
    EXPECT_EQ(v.update, QString());
    EXPECT_EQ(v.icq, QString());
    const QVariantList stored = CamletForm::toRow(v);
    EXPECT_EQ(stored[CamletRecord::Update].toInt(), 0);
    EXPECT_EQ(stored[CamletRecord::Icq].toInt(), 0);
    EXPECT_TRUE(stored[CamletRecord::Update].isValid());
}

namespace {

using Change = void (*)(CamletFormValues &);

struct EditCase
{
    const char *what;
    QVariantList stored;
    Change change;
    // The fields OK writes and what it writes into them; every other field
    // is left as stored.
    QMap<int, QVariant> written;
};

void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.what;
}

QVariantList nullRow()
{
    QVariantList r;
    for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
        r << QVariant();
    r[CamletRecord::Name] = QStringLiteral("Bare");
    r[CamletRecord::Category] = QStringLiteral("World");
    return r;
}

QVariantList hostileRow()
{
    QVariantList r = row(QStringLiteral("Animals"), QStringLiteral("Atlantis"), QStringLiteral("soon"), qint64(0),
                         qint64(0x00ff00), QStringLiteral("lone\rcarriage return\r\n\r\n"));
    r[CamletRecord::Continent] = QStringLiteral("Mu");
    r[CamletRecord::Favorites] = QStringLiteral("TRUE");
    return r;
}

const QVariant WindowText = qint32(CamletForm::WindowTextColor);

class EditedRow : public ::testing::TestWithParam<EditCase>
{
};

TEST_P(EditedRow, writesOnlyWhatTheUserChangedAndListEntriesInTheirOwnSpelling)
{
    const EditCase &c = GetParam();
    const CamletFormValues shown = CamletForm::fromRow(c.stored);
    CamletFormValues now = shown;
    if (now.color == 0)
        now.color = CamletForm::WindowTextColor; // what OK does to a black swatch
    if (c.change)
        c.change(now);
    const QVariantList written = CamletForm::editedRow(c.stored, shown, now);
    ASSERT_EQ(written.size(), CamletRecord::AssignableFieldCount);
    for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i) {
        SCOPED_TRACE(CamletRecord::Fields[i].name);
        const auto expected = c.written.constFind(i);
        if (expected == c.written.cend()) {
            EXPECT_FALSE(written[i].isValid()) << written[i].toString().toStdString();
        } else {
            ASSERT_TRUE(written[i].isValid());
            EXPECT_EQ(written[i].toString(), expected->toString());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditedRow,
    testing::Values(
        EditCase{"an ordinary row untouched",
                 row(QStringLiteral("World"), QStringLiteral("Norway"), qint64(45), qint64(123), qint64(0x336699)),
                 nullptr,
                 {{CamletRecord::Continent, QStringLiteral("Europe")}}},
        EditCase{"nulls untouched", nullRow(), nullptr, {}},
        EditCase{"texts outside the lists, a word for a number, a lone CR untouched", hostileRow(), nullptr, {}},
        EditCase{"a stored black is the window-text colour",
                 row(QStringLiteral("World"), QString(), qint64(30), qint64(0), qint64(0)),
                 nullptr,
                 {{CamletRecord::Continent, QStringLiteral("Europe")}, {CamletRecord::Color, WindowText}}},
        EditCase{"the name changed",
                 nullRow(),
                 [](CamletFormValues &v) { v.name = QStringLiteral("Renamed"); },
                 {{CamletRecord::Name, QStringLiteral("Renamed")}}},
        EditCase{"a number box emptied",
                 hostileRow(),
                 [](CamletFormValues &v) { v.update.clear(); },
                 {{CamletRecord::Update, 0}}},
        EditCase{"a country picked where none matched",
                 hostileRow(),
                 [](CamletFormValues &v) { v.country = CountryList::countryIndex(QStringLiteral("Norway")); },
                 {{CamletRecord::Country, QStringLiteral("Norway")}}},
        EditCase{"a country taken away",
                 row(QStringLiteral("World"), QStringLiteral("Norway"), qint64(45), qint64(0), qint64(1)),
                 [](CamletFormValues &v) { v.country = -1; },
                 {{CamletRecord::Continent, QStringLiteral("Europe")}, {CamletRecord::Country, QString()}}},
        EditCase{"the description changed",
                 hostileRow(),
                 [](CamletFormValues &v) { v.description = QStringLiteral("new\nlines"); },
                 {{CamletRecord::Description, QStringLiteral("new\r\nlines\r\n")}}},
        EditCase{"flags and the colour changed",
                 nullRow(),
                 [](CamletFormValues &v) {
                     v.favorites = true;
                     v.bold = true;
                     v.color = 0x0000ff;
                 },
                 {{CamletRecord::Favorites, true}, {CamletRecord::Bold, true}, {CamletRecord::Color, 255}}}));

struct LengthCase
{
    const char *what;
    Change fill;
    QList<int> locked;
};

void PrintTo(const LengthCase &c, std::ostream *os)
{
    *os << c.what;
}

class TooLongToEdit : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(TooLongToEdit, locksOnlyWhatNoControlCanHoldOrLayOutQuickly)
{
    const LengthCase &c = GetParam();
    CamletFormValues v = CamletForm::fromRow(row(QStringLiteral("World"), QString(), qint64(30), qint64(0), 0));
    c.fill(v);
    EXPECT_EQ(CamletForm::tooLongToEdit(v), c.locked);

    const CamletFormValues shown = CamletForm::forEditing(v);
    EXPECT_EQ(CamletForm::tooLongToEdit(shown), QList<int>()) << "what the dialog shows fits its controls";
    EXPECT_EQ(shown.category, v.category);
    if (!c.locked.contains(CamletRecord::Name)) {
        EXPECT_EQ(shown.name, v.name);
    }
    if (!c.locked.contains(CamletRecord::Description)) {
        EXPECT_EQ(shown.description, v.description);
    }
}

const int Limit = CamletForm::LineBoxLimit;

INSTANTIATE_TEST_SUITE_P(
    Table, TooLongToEdit,
    testing::Values(
        LengthCase{"an ordinary row", [](CamletFormValues &) {}, {}},
        LengthCase{"a name of the box's full length", [](CamletFormValues &v) { v.name = QString(Limit, u'n'); }, {}},
        LengthCase{
            "a name one longer", [](CamletFormValues &v) { v.name = QString(Limit + 1, u'n'); }, {CamletRecord::Name}},
        LengthCase{"a megabyte in every one-line field",
                   [](CamletFormValues &v) {
                       const QString mb(1 << 20, u'x');
                       v.name = v.pictureUrl = v.update = v.type = v.homepage = v.email = v.icq = v.ownerName = mb;
                   },
                   {CamletRecord::Name, CamletRecord::PictureURL, CamletRecord::Update, CamletRecord::Type,
                    CamletRecord::Homepage, CamletRecord::Email, CamletRecord::Icq, CamletRecord::OwnerName}},
        LengthCase{"a description of one megabyte line",
                   [](CamletFormValues &v) { v.description = QString(1 << 20, u'd'); },
                   {CamletRecord::Description}},
        LengthCase{"a description of one line just too long",
                   [](CamletFormValues &v) {
                       v.description = QStringLiteral("short\n") + QString(CamletForm::MemoLineLimit + 1, u'd');
                   },
                   {CamletRecord::Description}},
        LengthCase{
            "a long description of short lines",
            [](CamletFormValues &v) { v.description = QStringLiteral("a line of the description\n").repeated(5000); },
            {}},
        LengthCase{"a description of short lines beyond the memo's limit",
                   [](CamletFormValues &v) {
                       v.description = QStringLiteral("a line\n").repeated(CamletForm::MemoLimit / 7 + 1);
                   },
                   {CamletRecord::Description}}));

} // namespace
