#include "WallLayout.h"

#include <cmath>

WallLayout::Grid WallLayout::arrange(int tiles, QSize viewport, double aspect)
{
    Grid grid;
    if (tiles <= 0)
        return grid;
    if (!(aspect > 0.0) || !std::isfinite(aspect))
        aspect = 4.0 / 3.0;
    const int width = qMax(1, viewport.width());
    const int height = qMax(1, viewport.height());

    int bestWidth = 0;
    for (int columns = 1; columns <= tiles; ++columns) {
        const int rows = (tiles + columns - 1) / columns;
        // A tile gets whole pixels of the width and height: the remainders
        // are the margins around the block.
        const int columnWidth = width / columns;
        const int pictureRowHeight = height / rows - BandHeight;
        const int tileWidth = int(std::floor(qMin(double(columnWidth), pictureRowHeight * aspect)));
        // Ties go to fewer columns: the same tiles in a narrower block.
        if (tileWidth > bestWidth) {
            bestWidth = tileWidth;
            grid.columns = columns;
            grid.rows = rows;
        }
    }
    if (bestWidth < MinTileWidth) {
        grid.scrolls = true;
        grid.columns = qBound(1, width / MinTileWidth, tiles);
        grid.rows = (tiles + grid.columns - 1) / grid.columns;
        bestWidth = qMax(MinTileWidth, width / grid.columns);
    }
    const int pictureHeight = qMax(1, int(std::lround(bestWidth / aspect)));
    grid.tile = QSize(bestWidth, pictureHeight + BandHeight);
    grid.content = QSize(grid.columns * grid.tile.width(), grid.rows * grid.tile.height());
    if (grid.scrolls && grid.content.height() <= height) {
        // Narrow but short: nothing to scroll after all.
        grid.scrolls = false;
    }
    grid.origin = QPoint(qMax(0, (width - grid.content.width()) / 2), qMax(0, (height - grid.content.height()) / 2));
    return grid;
}
