/*
 * Checks the small rules behind the camlet list: how homepage and e-mail links are formed, how a
 * row's flags and stored colour style its name, which pop-up items a press on a row offers, and
 * where that menu opens relative to the window.
 */
#include "CamletLinks.h"
#include "NameStyle.h"
#include "PopupRules.h"

#include <gtest/gtest.h>

namespace {

TEST(CamletLinks, homepageGetsThePrefixOnlyWhenItLacksOne)
{
    const std::pair<const char *, const char *> cases[] = {
        {"HTTP://Example.org/cam", "HTTP://Example.org/cam"},
        {"http://example.org", "http://example.org"},
        {"example.org", "http://example.org"},
        {"", "http://"},
        {"https://secure.example.org/", "https://secure.example.org/"},
        {"ftp://files.example.org", "http://ftp://files.example.org"},
        {"http:/", "http://http:/"},
    };
    for (const auto &[homepage, expected] : cases)
        EXPECT_EQ(CamletLinks::homepageAddress(QString::fromLatin1(homepage)), QString::fromLatin1(expected))
            << homepage;
    // The mailto prefix is added even to an empty address.
    EXPECT_EQ(CamletLinks::emailAddress(QString()), QStringLiteral("mailto:"));
    EXPECT_EQ(CamletLinks::emailAddress(QStringLiteral("a@b.c")), QStringLiteral("mailto:a@b.c"));
}

TEST(NameStyle, highlightingAndColourFollowTheRow)
{
    CamletListRow row;
    row.bold = row.italic = row.underline = true;
    const QFont font = NameStyle::font(row, QFont());
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(NameStyle::color(255), QColor(255, 0, 0));
    // For 0x00FF8000, the low byte 00 is red, the next byte 80 is green and the byte FF above them
    // is blue.
    EXPECT_EQ(NameStyle::color(0x00FF8000), QColor(0, 0x80, 0xFF)); // 0x00BBGGRR
    // Zero gives no colour at all, and so does the value on the next line.
    EXPECT_FALSE(NameStyle::color(0).has_value());
    EXPECT_FALSE(NameStyle::color(qint32(0x80000008)).has_value());
    const QFont plain = NameStyle::font(CamletListRow{}, QFont());
    EXPECT_FALSE(plain.bold() || plain.italic() || plain.underline());
}

TEST(PopupRules, rowItemsFollowThePressAndTheRow)
{
    const int h = 17;
    // Header presses and other buttons open nothing.
    EXPECT_FALSE(PopupRules::itemsFor(Qt::RightButton, 17, 18, h, 5, QStringLiteral("World"), QStringLiteral("False")));
    EXPECT_FALSE(PopupRules::itemsFor(Qt::LeftButton, 40, 18, h, 5, QStringLiteral("World"), QStringLiteral("False")));

    struct Case
    {
        int y, rows;
        const char *category, *favorites;
        bool view, add, remove;
    };
    // The row number is n = (y - 1) / h, so y = 18 gives row 1 and y = 35 gives row 2, with 18 as
    // the header height passed in. A press past the last row still returns items, but all of them
    // are off. The Favourite view and a row flagged True offer removal instead of adding, and View
    // is offered on every real row.
    const Case cases[] = {
        {18, 5, "World", "False", true, true, false},     // first row
        {18, 5, "World", "True", true, false, true},      // flagged row
        {30, 2, "Favourite", "False", true, false, true}, // Favorites view always offers removal
        {52, 2, "World", "False", false, false, false},   // n = (52 - 1) / 17 = 3: below the last row
        {35, 2, "World", "False", true, true, false},     // n = 2: the last row
        {18, 0, "World", "False", false, false, false},   // empty view: n = 1 > 0
        {69, 3, "World", "True", false, false, false},    // n = 4: below the last row
    };
    for (const Case &c : cases) {
        const auto items = PopupRules::itemsFor(Qt::RightButton, c.y, 18, h, c.rows, QString::fromLatin1(c.category),
                                                QString::fromLatin1(c.favorites));
        ASSERT_TRUE(items.has_value()) << c.y;
        EXPECT_EQ(items->view, c.view) << "y=" << c.y << " rows=" << c.rows;
        EXPECT_EQ(items->addToFavorites, c.add) << "y=" << c.y;
        EXPECT_EQ(items->removeFromFavorites, c.remove) << "y=" << c.y;
    }
}

TEST(PopupRules, menuOpensBesideThePress)
{
    // Frame 700 x 460 at (100, 50); client 686 x 412; tool bar 29; press at (10, 40).
    EXPECT_EQ(PopupRules::menuPosition(QRect(100, 50, 700, 460), QSize(686, 412), 29, QPoint(10, 40)),
              QPoint(100 + 14 + 10 + 70, 50 + 48 + 29 + 40));
}

} // namespace
