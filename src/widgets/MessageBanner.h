#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;

// A line across a window that tells of a failure in work the window runs
// in the background, in place of a message box per event: it takes no
// focus, blocks nothing, and stays until the failure has passed or the user
// closes it. Its text is plain, never rich: it often comes from outside
// (a file name, a database's message).
class MessageBanner final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageBanner)

public:
    explicit MessageBanner(QWidget *parent = nullptr);

    // Shows the banner with this text (again, if it was closed).
    void showMessage(const QString &text);
    QString text() const;

private:
    QLabel *m_text;
    QToolButton *m_close;
};
