#include "WallGrid.h"

#include "PictureFailureText.h"
#include "RefreshRules.h"
#include "WallRefresher.h"
#include "WallTexts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

WallGrid::WallGrid(WallRefresher *refresher, const QStringList &names, QWidget *parent)
    : QWidget(parent), m_refresher(refresher), m_names(names)
{
    setObjectName(QStringLiteral("WallGrid"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_refresher, &WallRefresher::tileChanged, this, &WallGrid::tileChanged);
}

void WallGrid::arrange(QSize viewport)
{
    m_viewport = viewport;
    m_grid = WallLayout::arrange(int(m_names.size()), viewport, m_aspect);
    resize(m_grid.content.expandedTo(viewport));
    m_refresher->setTileSize(pictureRoom(QRect(QPoint(), m_grid.tile)).size());
    update();
}

QRect WallGrid::tileRect(int index) const
{
    if (index < 0 || index >= m_names.size() || m_grid.columns < 1)
        return {};
    return QRect(m_grid.origin + QPoint((index % m_grid.columns) * m_grid.tile.width(),
                                        (index / m_grid.columns) * m_grid.tile.height()),
                 m_grid.tile);
}

int WallGrid::tileAt(QPoint pos) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        if (tileRect(i).contains(pos))
            return i;
    }
    return -1;
}

void WallGrid::setFocusedTile(int index)
{
    if (index < 0 || index >= m_names.size() || index == m_focus)
        return;
    const QRect old = tileRect(m_focus);
    m_focus = index;
    update(old);
    update(tileRect(m_focus));
    Q_EMIT focusMoved(tileRect(m_focus));
}

void WallGrid::tileChanged(int index)
{
    const QImage &picture = m_refresher->tile(index).picture;
    if (!m_aspectKnown && !picture.isNull() && picture.height() > 0) {
        // The first picture sets the shape the grid is laid out for.
        m_aspectKnown = true;
        m_aspect = double(picture.width()) / double(picture.height());
        Q_EMIT aspectChanged();
    }
    update(tileRect(index));
}

QRect WallGrid::pictureRoom(QRect cell)
{
    const QRect inner = cell.adjusted(2, 2, -2, -2);
    return QRect(inner.topLeft(), QSize(inner.width(), qMax(1, inner.height() - WallLayout::BandHeight - 1)));
}

QString WallGrid::bandText(int index) const
{
    const WallRefresher::Tile &tile = m_refresher->tile(index);
    QString state;
    if (!tile.failureText.isEmpty() && tile.inFlight) {
        state = WallTexts::downloading();
    } else if (tile.stopped) {
        state = WallTexts::stopped();
    } else if (!tile.failureText.isEmpty()) {
        const qint64 left = (tile.due.remainingTime() + 999) / 1000;
        state = WallTexts::retryIn(RefreshRules::duration(left));
    } else if (const qint64 age = m_refresher->pictureAgeSeconds(index); age >= 0) {
        state = RefreshRules::duration(age);
    } else {
        state = WallTexts::waiting();
    }
    return state;
}

void WallGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(24, 24, 24));
    if (m_names.isEmpty()) {
        painter.setPen(Qt::lightGray);
        painter.drawText(rect(), Qt::AlignCenter, WallTexts::empty());
        return;
    }
    for (int i = 0; i < m_names.size(); ++i) {
        if (tileRect(i).intersects(event->rect()))
            paintTile(painter, i);
    }
}

void WallGrid::paintTile(QPainter &painter, int index)
{
    const QRect cell = tileRect(index);
    const QRect room = pictureRoom(cell);
    const QRect band(room.bottomLeft() + QPoint(0, 1), QSize(room.width(), WallLayout::BandHeight));
    const WallRefresher::Tile &tile = m_refresher->tile(index);

    if (!tile.picture.isNull()) {
        const QSize fitted = tile.picture.size().scaled(room.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), fitted);
        target.moveCenter(room.center());
        // A picture decoded for this size is only copied; one from before a
        // resize is scaled until the next one comes.
        if (fitted == tile.picture.size()) {
            painter.drawImage(target.topLeft(), tile.picture);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, tile.picture);
        }
    }
    if (!tile.failureText.isEmpty()) {
        // The last good picture stays, dimmed, under the reason it is old.
        painter.fillRect(room, QColor(0, 0, 0, 170));
        painter.setPen(QColor(255, 200, 120));
        painter.drawText(room.adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
                         PictureFailureText::inWords(tile.failureText));
    }

    painter.fillRect(band, QColor(40, 40, 40));
    painter.setPen(Qt::white);
    const QString state = bandText(index);
    const QFontMetrics metrics = painter.fontMetrics();
    const int stateWidth = metrics.horizontalAdvance(state) + 8;
    const QRect nameRoom = band.adjusted(4, 0, -stateWidth, 0);
    painter.drawText(nameRoom, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(m_names.at(index), Qt::ElideRight, nameRoom.width()));
    painter.setPen(tile.failureText.isEmpty() ? QColor(200, 200, 200) : QColor(255, 200, 120));
    painter.drawText(band.adjusted(0, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, state);

    if (index == m_focus && hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.adjusted(1, 1, -1, -1));
    }
}

void WallGrid::keyPressEvent(QKeyEvent *event)
{
    const int columns = qMax(1, m_grid.columns);
    switch (event->key()) {
    case Qt::Key_Left:
        setFocusedTile(m_focus - 1);
        break;
    case Qt::Key_Right:
        setFocusedTile(m_focus + 1);
        break;
    case Qt::Key_Up:
        setFocusedTile(m_focus - columns);
        break;
    case Qt::Key_Down:
        setFocusedTile(m_focus + columns);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_focus < m_names.size())
            Q_EMIT openRequested(m_focus);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void WallGrid::mousePressEvent(QMouseEvent *event)
{
    const int index = tileAt(event->position().toPoint());
    if (index >= 0)
        setFocusedTile(index);
    QWidget::mousePressEvent(event);
}

void WallGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int index = tileAt(event->position().toPoint());
    if (index >= 0)
        Q_EMIT openRequested(index);
}
