#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

// Where the list's pop-up menu opens and which of its row items it offers,
// worked out from a right press in the list.
namespace PopupRules {

struct RowItems
{
    bool view = false; // also Delete, Edit and Move to...
    bool addToFavorites = false;
    bool removeFromFavorites = false;
};

// The row under a press: the header counts as row 0; scrolling is ignored.
inline int rowAt(int y, int rowHeight)
{
    return (y - 1) / rowHeight; // integer division truncates toward zero
}

// Nothing for a press that is not a right press below the header.
inline std::optional<RowItems> itemsFor(Qt::MouseButton button, int y, int headerHeight, int rowHeight, int rowCount,
                                        const QString &currentCategory, const QString &favoritesText)
{
    if (button != Qt::RightButton || y < headerHeight)
        return std::nullopt;
    RowItems items;
    if (rowAt(y, rowHeight) > rowCount)
        return items; // below the last row: all row items off
    items.view = true;
    const bool inFavorites = currentCategory == QLatin1String("Favourite") || favoritesText == QLatin1String("True");
    items.addToFavorites = !inFavorites;
    items.removeFromFavorites = inFavorites;
    return items;
}

// The screen point of the menu: the main window's frame, its client size, the
// tool bar's height and the press in list coordinates.
inline QPoint menuPosition(const QRect &frame, const QSize &client, int toolBarHeight, const QPoint &press)
{
    return {frame.left() + (frame.width() - client.width()) + press.x() + 70,
            frame.top() + (frame.height() - client.height()) + toolBarHeight + press.y()};
}

} // namespace PopupRules
