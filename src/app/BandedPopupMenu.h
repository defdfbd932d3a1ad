#pragma once

#include <QMenu>

// A pop-up menu with a vertical title band on its left: the program's name in
// white bold italic on a gradient from black to the active caption colour.
class BandedPopupMenu : public QMenu
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BandedPopupMenu)

public:
    static constexpr int BandWidth = 22;

    BandedPopupMenu(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
};
