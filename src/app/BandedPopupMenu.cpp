#include "BandedPopupMenu.h"

#include <QPainter>

BandedPopupMenu::BandedPopupMenu(const QString &title, QWidget *parent) : QMenu(parent), m_title(title)
{
    setContentsMargins(BandWidth, 0, 0, 0);
}

void BandedPopupMenu::paintEvent(QPaintEvent *event)
{
    QMenu::paintEvent(event);
    QPainter p(this);
    const QRect band(1, 1, BandWidth - 1, height() - 2);
    QLinearGradient gradient(band.bottomLeft(), band.topLeft());
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, palette().color(QPalette::Active, QPalette::Highlight));
    p.fillRect(band, gradient);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setBold(true);
    font.setItalic(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // Written upwards, centred along the band.
    p.translate(band.left(), band.bottom());
    p.rotate(-90);
    p.drawText(QRect(0, 0, band.height(), band.width()), Qt::AlignCenter, m_title);
}
