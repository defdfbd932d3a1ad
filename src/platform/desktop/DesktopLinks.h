#pragma once

#include <QString>
#include <functional>

// Hands web and "mailto:" addresses to the user's default browser or mail
// program, byte for byte as given (through xdg-open, never through a shell
// command line). Tests replace the opener.
class DesktopLinks final
{
public:
    using Opener = std::function<void(const QString &)>;

    static void open(const QString &address);
    // Returns the opener it replaces, so a test can put it back.
    static Opener setOpener(Opener opener);
};
