#pragma once

#include <QString>
#include <exception>
#include <functional>

// The application's standard error box: an error that stops a handler is shown
// here with its text. Tests replace the box with a recorder.
class ErrorBox final
{
public:
    using Handler = std::function<void(const QString &)>;
    // The box shows at most this much of a text, its start and its end.
    static constexpr qsizetype MaxShownChars = 2000;

    static void show(const QString &text);
    static void show(const std::exception &error);
    // Runs a handler step; an error it raises is shown and stops it there.
    // Returns false when it failed.
    static bool guard(const std::function<void()> &step);

    // Replaces the box (nullptr restores the real one); returns what was
    // there, so a test can put it back.
    static Handler setHandler(Handler handler);
};
