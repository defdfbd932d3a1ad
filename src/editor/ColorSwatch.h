#pragma once

#include <QColor>
#include <QWidget>

// The editor's highlight colour: a filled rectangle with a silver outline that
// holds a colour value (0x00BBGGRR, or a system colour code with the top bit
// set) and reports any mouse button pressed on it, and Space pressed while it
// has the keyboard focus, which it takes as a button does.
class ColorSwatch final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorSwatch)

public:
    explicit ColorSwatch(QWidget *parent = nullptr);

    quint32 colorValue() const { return m_value; }
    void setColorValue(quint32 value);

    // How a colour value looks on this desktop.
    QColor displayColor() const;

    static quint32 valueOf(const QColor &color);

Q_SIGNALS:
    void mousePressed();
    void spacePressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    quint32 m_value = 0;
};
