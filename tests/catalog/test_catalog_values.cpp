/*
 * Tests how CatalogValues stores values, refuses what does not fit, reads stored values back and
 * builds rows. Each table case pairs a field index with a given value and the expected stored
 * value or error text. Every case runs through converted, and the field's name from Fields labels
 * any failure. Text, booleans and integers each turn into the field's own type, and blank input
 * turns into no value.
 */
#include "CamletRecord.h"
#include "CatalogError.h"
#include "CatalogValues.h"

#include <gtest/gtest.h>

namespace {

using namespace CamletRecord;

QVariant none()
{
    return QVariant();
}

TEST(CatalogValues, assignedValuesTakeTheirFieldsType)
{
    // The Color cases keep only the low 32 bits as a signed value: 0x80000008 stores as
    // -2147483640, "4294967295" as -1, and 0x1FF0000FF as 0xFF0000FF - 2^32.
    const struct
    {
        int field;
        QVariant given;
        QVariant stored;
    } cases[] = {
        {Name, QStringLiteral("Harbour"), QStringLiteral("Harbour")},
        {Name, true, QStringLiteral("True")},
        {Name, qint64(42), QStringLiteral("42")},
        {Name, none(), none()},
        {Update, QStringLiteral(" 30 "), qint64(30)},
        {Update, QStringLiteral("  "), none()},
        {Update, 7, qint64(7)},
        {Icq, QStringLiteral("-12"), qint64(-12)},
        {Color, qint64(0x80000008LL), qint64(qint32(0x80000008u))},
        {Color, QStringLiteral("4294967295"), qint64(-1)},
        {Color, qint64(0x1FF0000FFLL), qint64(0xFF0000FF - 0x100000000LL)},
        {Favorites, QStringLiteral(" true "), qint64(1)},
        {Favorites, QStringLiteral("FALSE"), qint64(0)},
        {Favorites, QStringLiteral(""), none()},
        {Favorites, true, qint64(1)},
        {Favorites, 0, qint64(0)},
        {Bold, none(), none()},
    };
    for (const auto &c : cases) {
        const QVariant stored = CatalogValues::converted(c.field, c.given);
        EXPECT_EQ(stored, c.stored) << Fields[c.field].name << " " << c.given.toString().toStdString();
        // Nullness is compared as well as the value, so an expected null and the stored value must
        // also agree on being null.
        EXPECT_EQ(stored.isNull(), c.stored.isNull()) << Fields[c.field].name;
    }
}

TEST(CatalogValues, valuesThatDoNotFitAreRefusedWithTheirText)
{
    const struct
    {
        int field;
        QVariant given;
        const char *message;
    } cases[] = {
        {Update, QStringLiteral("soon"), "'soon' is not a valid integer value"},
        {Icq, QStringLiteral("12x"), "'12x' is not a valid integer value"},
        {Favorites, QStringLiteral(" yes "), "'yes' is not a valid boolean value"},
    };
    for (const auto &c : cases) {
        try {
            CatalogValues::converted(c.field, c.given);
            // This is reached only when converted did not throw, and it reports the text that was
            // expected.
            ADD_FAILURE() << c.message;
        } catch (const CatalogError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // The misspelt field name is refused, while the lookup ignores letter case, so "pictureurl"
    // finds PictureURL.
    EXPECT_THROW(CatalogValues::fieldIndex(QStringLiteral("Nmae")), CatalogError);
    EXPECT_EQ(CatalogValues::fieldIndex(QStringLiteral("pictureurl")), PictureURL);
}

TEST(CatalogValues, storedValuesReadBackAsShown)
{
    EXPECT_EQ(CatalogValues::asString(Favorites, qint64(1)), QStringLiteral("True"));
    EXPECT_EQ(CatalogValues::asString(Favorites, qint64(0)), QStringLiteral("False"));
    EXPECT_EQ(CatalogValues::asString(Favorites, none()), QString());
    EXPECT_EQ(CatalogValues::asString(Update, qint64(30)), QStringLiteral("30"));
    EXPECT_EQ(CatalogValues::asInteger(none()), 0);
    EXPECT_EQ(CatalogValues::asInteger(QStringLiteral("17")), 17);
    EXPECT_THROW(CatalogValues::asInteger(QStringLiteral("x")), CatalogError);
    // asBoolean takes the text "true" in any letter case, but not "1"; any nonzero integer is true
    // and no value is false.
    EXPECT_TRUE(CatalogValues::asBoolean(QStringLiteral("tRUE")));
    EXPECT_FALSE(CatalogValues::asBoolean(QStringLiteral("1")));
    EXPECT_TRUE(CatalogValues::asBoolean(qint64(5)));
    EXPECT_FALSE(CatalogValues::asBoolean(none()));
}

TEST(CatalogValues, aRowGetsEveryAssignableField)
{
    const QVariantList row = CatalogValues::assignable(
        {QStringLiteral("Desk"), QStringLiteral("http://cam/p.jpg"), QString(), QStringLiteral("15")});
    ASSERT_EQ(row.size(), AssignableFieldCount);
    EXPECT_EQ(row[Name], QStringLiteral("Desk"));
    EXPECT_EQ(row[Update], qint64(15));
    // Category and Color both come back null here, showing that an empty text and a field not
    // given are stored as no value.
    EXPECT_TRUE(row[Category].isNull());
    EXPECT_TRUE(row[Color].isNull());
}

} // namespace
