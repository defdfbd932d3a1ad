#pragma once

#include <QImage>
#include <QWidget>

// The viewer's picture: drawn stretched to the area's own bounds, which the
// zoom commands set.
class PictureArea : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureArea)

public:
    explicit PictureArea(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    void clear();
    const QImage &picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};
