#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

// The small borderless window that greets the user while the program starts
// (it closes itself after three seconds) and that serves as the About box
// (its timer stopped, it waits for OK).
class TfrSplash : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrSplash)

public:
    explicit TfrSplash(QWidget *parent = nullptr);

    QTimer *Timer;
    QPushButton *bOK;
    QLabel *Label4;

    void FormShow();
    void TimerTimer();
    void bOKClick();
    void Label4Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
