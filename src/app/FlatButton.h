#pragma once

#include <QAbstractButton>
#include <QColor>

// A flat push button with a thin black border whose face colour the program
// sets itself (the category bar highlights the current category with it).
class FlatButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlatButton)

public:
    static constexpr QRgb HighlightColor = qRgb(235, 234, 225);

    explicit FlatButton(const QString &caption, QWidget *parent = nullptr);

    QColor faceColor() const { return m_face; }
    void setFaceColor(const QColor &color);
    QSize sizeHint() const override { return {60, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_face;
    bool m_hover = false;
};
