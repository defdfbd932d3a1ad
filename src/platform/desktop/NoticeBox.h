#pragma once

#include <QString>
#include <functional>

class QWidget;

// A message that says what a command has done (an import, an export): an
// information icon and OK. Tests read the notices through a handler instead.
class NoticeBox final
{
public:
    using Handler = std::function<void(const QString &caption, const QString &text)>;

    // The text is shown as plain text: it quotes file names.
    static void show(QWidget *parent, const QString &caption, const QString &text);

    // Replaces the box (nullptr restores the real one); returns what was
    // there, so a test can put it back.
    static Handler setHandler(Handler handler);
};
