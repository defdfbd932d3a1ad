#include "ColorSwatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ColorSwatch::ColorSwatch(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ColorSwatch::setColorValue(quint32 value)
{
    m_value = value;
    update();
}

QColor ColorSwatch::displayColor() const
{
    if (m_value & 0x80000000u) {
        // System colour codes; the editor only ever stores the window text's.
        switch (m_value & 0xffu) {
        case 5:
            return palette().color(QPalette::Base);
        case 13:
            return palette().color(QPalette::Highlight);
        case 14:
            return palette().color(QPalette::HighlightedText);
        case 15:
            return palette().color(QPalette::Button);
        default:
            return palette().color(QPalette::WindowText);
        }
    }
    return QColor(int(m_value & 0xffu), int((m_value >> 8) & 0xffu), int((m_value >> 16) & 0xffu));
}

quint32 ColorSwatch::valueOf(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16);
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), displayColor());
    painter.setPen(QColor(192, 192, 192));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        // Seen on any colour: a dotted line in the colour's opposite.
        const QColor c = displayColor();
        painter.setPen(QPen(QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void ColorSwatch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        event->accept();
        Q_EMIT spacePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ColorSwatch::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT mousePressed();
}
