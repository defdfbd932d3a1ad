#pragma once

#include <QObject>

class QWidget;

// Keeps a window of its own usable while modal dialogs are open. A modal
// dialog blocks every window but itself and its own windows, so a window
// brought up from it would stand behind it and take no input: the window is
// lent to the active modal dialog instead, which puts it in front of the
// dialog and lets it take input, and it is handed back as a window of its
// own, where it stands, when the dialog goes.
class ModalFollower final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModalFollower)

public:
    // Before the window is shown or raised: it follows the active modal
    // window, or is a window of its own when there is none.
    static void lendToActiveModal(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ModalFollower(QWidget *window);
    void moveTo(QWidget *owner);

    QWidget *m_window;
};
