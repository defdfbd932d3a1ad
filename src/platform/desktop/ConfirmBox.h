#pragma once

#include <QString>
#include <functional>

class QWidget;

// The program's one question box: captioned "Confirm", a question mark, Yes
// and No; closing it answers No. Tests answer through a handler instead.
class ConfirmBox final
{
public:
    using Handler = std::function<bool(const QString &text)>;

    // True when the user answered Yes. The text is shown as plain text: it
    // quotes camlet names from the catalogue.
    static bool ask(QWidget *parent, const QString &text);

    // Replaces the box (nullptr restores the real one); returns what was
    // there, so a test can put it back.
    static Handler setHandler(Handler handler);
};
