#pragma once

#include <QString>
#include <functional>

// Hands web and "mailto:" addresses to the user's default browser or mail
// program, byte for byte as given (through xdg-open, never through a shell
// command line). When no program could be started for an address, the error
// box says so. Tests replace the opener.
class DesktopLinks final
{
public:
    using Opener = std::function<void(const QString &)>;

    static void open(const QString &address);
    // Returns the opener it replaces, so a test can put it back.
    static Opener setOpener(Opener opener);

    // What the user is told when no browser or mail program took the address.
    static QString notOpenedText(const QString &address);
};
