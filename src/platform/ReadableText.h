#pragma once

#include <QString>

// Texts from outside (a path from the settings, a camlet's name inside a
// file name) can be megabytes long; a message that quotes one whole takes
// minutes to lay out and cannot be read. These cut such a text to a length a
// person reads, keeping both ends, and never split a character.
class ReadableText final
{
public:
    ReadableText() = delete;

    // Longer than any path or name a person reads in a message.
    static constexpr qsizetype DefaultMaxChars = 300;

    // The text itself when it has at most maxChars UTF-16 units; otherwise
    // its start and its end joined by "…", maxChars units in all.
    static QString cut(const QString &text, qsizetype maxChars = DefaultMaxChars);
};
