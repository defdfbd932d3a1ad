#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

// The splash window's widgets, under their design names.
struct SplashUi
{
    QLabel *Image1, *Label1, *Label2, *Label4;
    QPushButton *bOK;
    QTimer *Timer;

    void setupUi(QDialog *dialog);
};

// The small borderless window that greets the user while the program starts
// (it closes itself after three seconds) and that serves as the About box
// (it waits for OK).
class TfrSplash final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrSplash)

public:
    enum class Mode { Splash, About };

    // Centred on the parent's window, or on the screen without one.
    explicit TfrSplash(Mode mode, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private Q_SLOTS:
    void TimerTimer();
    void bOKClick();

private:
    void FormShow();
    void Label4Click();

    SplashUi m_ui{};
};
