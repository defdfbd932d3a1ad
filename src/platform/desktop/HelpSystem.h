#pragma once

#include <QString>
#include <functional>

// The program's help: one help file, opened at its contents or at a topic by
// context number (the editor's 6 and 23, search 8, move 9, viewer 10,
// preferences 11, camera wall 30). The help window
// registers itself as the handler; tests record the requests instead.
class HelpSystem final
{
public:
    static constexpr int Contents = 0;
    using Handler = std::function<void(const QString &helpFile, int context)>;

    static void setHelpFile(const QString &path);
    static QString helpFile();

    static void showContents();
    static void showContext(int context);

    // Replaces what shows the help (nullptr restores the desktop's viewer);
    // returns what was there, so a test can put it back.
    static Handler setHandler(Handler handler);
};
