#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QLabel;
class QTimer;
class StatusLabel;

// A viewer's status line: the bold "Status:" caption, the status text and,
// at the right end, how old the picture on display is. The status text keeps
// its place and its whole text; the age takes the room that is left, in brief
// or not at all where there is too little, so neither ever covers the other.
// Its labels are the window's own (ViewUi's), placed in the client area's
// coordinates where the size rule puts the line.
class StatusLine final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusLine)

public:
    // The labels of the window's client area, which becomes the parent.
    StatusLine(QLabel *caption, StatusLabel *status, StatusLabel *age);

    // The line's labels at top, for a window width wide.
    void place(int top, int width);
    // A text on the status line; a byte count still waiting is out of date.
    void show(const QString &text);
    // A download's byte count, shown at most every CountPause ms: the latest
    // one waits for its turn, unless another text replaces it first.
    void showCount(const QString &count);
    // The picture's age: whole (also the age's tool tip, which shows it where
    // only the brief one fits) and brief; both empty without a picture.
    void showAge(const QString &whole, const QString &brief);

private:
    static constexpr int CountPause = 100;
    void showWaitingCount();
    void placeTexts();

    QLabel *m_caption;
    StatusLabel *m_status;
    StatusLabel *m_age;
    QString m_briefAge;
    int m_width = 0;
    QString m_waitingCount;
    QElapsedTimer m_countShown;
    QTimer *m_countTimer;
};
