#include "FlatButton.h"

#include <QPainter>

FlatButton::FlatButton(const QString &caption, QWidget *parent)
    : QAbstractButton(parent), m_face(palette().color(QPalette::Button))
{
    setText(caption);
    setFocusPolicy(Qt::TabFocus);
}

void FlatButton::setFaceColor(const QColor &color)
{
    m_face = color;
    update();
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor face = m_hover ? QColor::fromRgb(HighlightColor) : m_face;
    p.fillRect(rect(), isDown() ? face.darker(110) : face);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::ButtonText));
    const QPoint shift = isDown() ? QPoint(1, 1) : QPoint();
    // Inside the border and the focus frame; a caption too wide for one line
    // takes two.
    p.drawText(rect().adjusted(4, 0, -4, 0).translated(shift), Qt::AlignCenter | Qt::TextWordWrap, text());
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

void FlatButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
