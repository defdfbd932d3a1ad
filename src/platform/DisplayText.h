#pragma once

#include <QString>

// Text that comes from outside the program (the catalogue, a server) as the
// screen shows it. Control characters would show as boxes or ring the
// terminal, and a right-to-left override can make "clip.gpj.exe" read as
// "clip.exe.jpg"; neither is taken over. The stored text is never changed:
// this is for the eye only, never for comparing or writing back.
namespace DisplayText {

// Past this many characters a shown text ends in an ellipsis: nothing on screen
// shows more, and laying out a megabyte in one line stalls the window.
inline constexpr int MaxLength = 2000;

// A C0 or C1 control character: never shown as it is.
inline constexpr bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// For one line (a list cell, a title, a quoted name): C0 and C1 controls and
// DEL are dropped, line breaks and tabs become one space each, and the
// embedding, override and isolate controls of the bidirectional algorithm
// are dropped.
QString forDisplay(const QString &text, int maxLength = MaxLength);

// The same for several lines (a description): CR LF, CR, LF and the Unicode
// line and paragraph separators become '\n'; everything else as forDisplay.
QString forDisplayLines(const QString &text, int maxLength = MaxLength);

// The longest text a one-line edit box holds (Qt's default for a line edit):
// a longer one, set into it, comes back cut, so it is shown as a preview.
inline constexpr int LineEditLimit = 32767;
// What a box shows of a text too long to edit there: its beginning, on one line.
inline QString preview(const QString &text)
{
    return forDisplay(text, 200);
}

} // namespace DisplayText
