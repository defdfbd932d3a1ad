#pragma once

#include "WallLayout.h"

#include <QList>
#include <QString>
#include <QWidget>

class WallRefresher;

// The tiles of a camera wall, drawn in one widget: each tile's picture
// scaled to fit and a band with the camlet's name and the picture's age, or
// the failure text over the last good picture, dimmed. The arrow keys move the
// focus between tiles; Enter or a double-click asks for the tile's viewer.
class WallGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallGrid)

public:
    WallGrid(WallRefresher *refresher, const QStringList &names, QWidget *parent = nullptr);

    // Lays the tiles out for the room the scroll area's viewport gives.
    void arrange(QSize viewport);
    const WallLayout::Grid &grid() const { return m_grid; }
    QRect tileRect(int index) const;
    int tileAt(QPoint pos) const;
    void setFocusedTile(int index);
    // The picture's width over its height the layout assumes.
    double aspect() const { return m_aspect; }

Q_SIGNALS:
    void openRequested(int index);
    void focusMoved(QRect tile);
    // The first picture came and gave the tiles another shape.
    void aspectChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void tileChanged(int index);
    void paintTile(QPainter &painter, int index);
    QString bandText(int index) const;
    // Where a tile's picture goes: the tile less its margins and its band.
    static QRect pictureRoom(QRect cell);

    WallRefresher *m_refresher;
    QStringList m_names;
    WallLayout::Grid m_grid;
    QSize m_viewport;
    double m_aspect = 4.0 / 3.0;
    bool m_aspectKnown = false;
    int m_focus = 0;
};
