#include "PictureArea.h"

#include <QPainter>

PictureArea::PictureArea(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureArea::setPicture(const QImage &picture)
{
    m_picture = picture;
    // A picture without transparency covers the whole area: nothing beneath
    // it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_picture.isNull() && !m_picture.hasAlphaChannel());
    update();
}

void PictureArea::clear()
{
    m_picture = QImage();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

void PictureArea::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, size() != m_picture.size());
    p.drawImage(rect(), m_picture);
}
