#include "JpegDecoder.h"
#include "WallLayout.h"
#include "WallPlaces.h"

#include <gtest/gtest.h>

namespace {

TEST(WallLayout, theColumnsGiveTheLargestTilesInTheMiddleAndTooManyTilesScroll)
{
    const struct
    {
        int tiles;
        QSize viewport;
        double aspect;
        int columns;
        int rows;
        QSize tile;
        bool scrolls;
        QPoint origin; // the block of tiles in the middle of the room it leaves
    } cases[] = {
        // One tile takes the room the shape allows: the height limits 16:9 in 800 x 600.
        {1, {800, 600}, 16.0 / 9.0, 1, 1, {800, 450 + 18}, false, {0, 66}},
        {1, {800, 800}, 1.0, 1, 1, {782, 782 + 18}, false, {9, 0}},
        // Four in a wide window sit in a row of two rather than a column.
        {4, {800, 600}, 4.0 / 3.0, 2, 2, {376, 282 + 18}, false, {24, 0}},
        {4, {1600, 300}, 4.0 / 3.0, 4, 1, {376, 282 + 18}, false, {48, 0}},
        {4, {300, 1600}, 4.0 / 3.0, 1, 4, {300, 225 + 18}, false, {0, 314}},
        {9, {1024, 768}, 16.0 / 9.0, 3, 3, {341, 192 + 18}, false, {0, 69}},
        // Thirty fit at 160 px and more in a 1024 x 768 screen.
        {30, {1024, 768}, 4.0 / 3.0, 6, 5, {170, 128 + 18}, false, {2, 19}},
        // Sixty-four do not: 160 px wide, as many columns as fit, and it scrolls.
        {64, {1024, 768}, 4.0 / 3.0, 6, 11, {170, 128 + 18}, true, {2, 0}},
        {64, {800, 600}, 16.0 / 9.0, 5, 13, {160, 90 + 18}, true, {0, 0}},
        // Narrower than one tile: one column of 160 px.
        {3, {100, 100}, 4.0 / 3.0, 1, 3, {160, 120 + 18}, true, {0, 0}},
        // No shape known yet counts as 4:3.
        {4, {800, 600}, 0.0, 2, 2, {376, 282 + 18}, false, {24, 0}},
        {4, {800, 600}, -1.0, 2, 2, {376, 282 + 18}, false, {24, 0}},
    };
    for (const auto &c : cases) {
        const WallLayout::Grid grid = WallLayout::arrange(c.tiles, c.viewport, c.aspect);
        const auto where = ::testing::Message() << c.tiles << " tiles in " << c.viewport.width() << "x"
                                                << c.viewport.height() << " at " << c.aspect;
        EXPECT_EQ(grid.columns, c.columns) << where;
        EXPECT_EQ(grid.rows, c.rows) << where;
        EXPECT_EQ(grid.tile, c.tile) << where << ": " << grid.tile.width() << "x" << grid.tile.height();
        EXPECT_EQ(grid.scrolls, c.scrolls) << where;
        EXPECT_EQ(grid.origin, c.origin) << where << ": " << grid.origin.x() << "," << grid.origin.y();
        EXPECT_GE(grid.tile.width(), WallLayout::MinTileWidth) << where;
        EXPECT_GE(grid.columns * grid.rows, c.tiles) << where;
        if (!grid.scrolls) {
            EXPECT_LE(grid.content.width(), c.viewport.width()) << where;
            EXPECT_LE(grid.content.height(), c.viewport.height()) << where;
        }
    }
    EXPECT_EQ(WallLayout::arrange(0, {800, 600}, 1.0).columns, 0);
}

TEST(WallLayout, aTilesPictureIsDecodedAtTheSmallestScaleThatStillCoversIt)
{
    const struct
    {
        QSize picture;
        QSize cover;
        int denominator;
    } cases[] = {
        {{1920, 1080}, {320, 180}, 4}, {{1920, 1080}, {240, 135}, 8}, {{1920, 1080}, {241, 135}, 4},
        {{1920, 1080}, {960, 540}, 2}, {{1920, 1080}, {961, 540}, 1}, {{1920, 1080}, {3840, 2160}, 1},
        {{640, 480}, {170, 128}, 2},   {{645, 485}, {81, 61}, 8},     {{1920, 1080}, {160, 400}, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JpegDecoder::coveringDenominator(c.picture, c.cover), c.denominator)
            << c.picture.width() << "x" << c.picture.height() << " over " << c.cover.width() << "x" << c.cover.height();
}

TEST(WallPlaces, eachCategoryKeepsItsOwnPlaceAndDamagedEntriesAreIgnored)
{
    const WallPlaces::Place world{QRect(10, 20, 800, 600), false};
    const WallPlaces::Place favorites{QRect(-5, 0, 1024, 768), true};
    QString stored = WallPlaces::with(QString(), QStringLiteral("World"), world);
    stored = WallPlaces::with(stored, QStringLiteral("Favorites"), favorites);
    EXPECT_EQ(WallPlaces::find(stored, QStringLiteral("World")), world);
    EXPECT_EQ(WallPlaces::find(stored, QStringLiteral("Favorites")), favorites);
    EXPECT_FALSE(WallPlaces::find(stored, QStringLiteral("Space")));

    const WallPlaces::Place moved{QRect(30, 40, 500, 400), true};
    stored = WallPlaces::with(stored, QStringLiteral("World"), moved);
    EXPECT_EQ(WallPlaces::find(stored, QStringLiteral("World")), moved);
    EXPECT_EQ(WallPlaces::find(stored, QStringLiteral("Favorites")), favorites);
    EXPECT_EQ(stored.count(QStringLiteral("World")), 1);

    for (const char *damaged : {"World:1,2,3", "World:a,b,c,d,0", "World:0,0,0,100,0", "World:0,0,100,100,7",
                                "World:0,0,999999,100,0", "World", "World:"}) {
        EXPECT_FALSE(WallPlaces::find(QString::fromLatin1(damaged), QStringLiteral("World"))) << damaged;
    }
}

// A place saved on a larger screen, or written by hand (100000 x 100000 made
// a wall of 32767 x 32767 pixels), is fitted to the screens there are now.
TEST(WallPlaces, aStoredPlaceIsFittedToTheScreensAsTheyAreNow)
{
    const QList<QRect> one = {QRect(0, 0, 1024, 768)};
    const QList<QRect> two = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)};
    const struct
    {
        QRect place;
        QList<QRect> screens;
        std::optional<QRect> fitted;
    } cases[] = {
        {QRect(10, 20, 800, 600), one, QRect(10, 20, 800, 600)},
        {QRect(0, 0, 100000, 100000), one, QRect(0, 0, 1024, 768)},
        {QRect(-99999, -99999, 100000, 100000), one, QRect(0, 0, 1024, 768)},
        {QRect(900, 700, 800, 600), one, QRect(224, 168, 800, 600)},
        {QRect(-50, -10, 300, 200), one, QRect(0, 0, 300, 200)},
        {QRect(2000, 2000, 300, 200), one, std::nullopt},
        // On the screen it covers most, and no larger than that one.
        {QRect(1200, 100, 1000, 900), two, QRect(1280, 0, 1000, 768)},
        {QRect(1000, 100, 600, 900), two, QRect(680, 100, 600, 900)},
        {QRect(0, 0, 3000, 3000), two, QRect(0, 0, 1280, 1024)},
    };
    for (const auto &c : cases) {
        const std::optional<QRect> fitted = WallPlaces::fitted(c.place, c.screens);
        EXPECT_EQ(fitted, c.fitted) << c.place.x() << "," << c.place.y() << " " << c.place.width() << "x"
                                    << c.place.height();
    }
}

} // namespace
