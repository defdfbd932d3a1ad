#pragma once

#include <QPoint>
#include <QSize>

// How a camera wall lays its tiles out: the number of columns that gives the
// largest tiles for the room there is and the pictures' shape, each tile a
// picture with a name band below it. When even the best layout would make
// tiles narrower than MinTileWidth, the tiles keep that width and the wall
// scrolls down instead.
class WallLayout final
{
public:
    WallLayout() = delete;

    static constexpr int MinTileWidth = 160;
    static constexpr int BandHeight = 18;

    struct Grid
    {
        int columns = 0;
        int rows = 0;
        QSize tile; // a whole tile: picture and band
        bool scrolls = false;
        QSize content; // the room all tiles take together
        QPoint origin; // where the first tile goes: the tiles sit in the middle of the room they leave
        bool operator==(const Grid &) const = default;
    };

    // aspect is the pictures' width over their height; one that is not a
    // positive number counts as 4:3.
    static Grid arrange(int tiles, QSize viewport, double aspect);
    // The picture's part of a tile of this size.
    static QSize pictureSize(QSize tile) { return QSize(tile.width(), qMax(1, tile.height() - BandHeight)); }
};
