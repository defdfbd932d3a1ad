#pragma once

#include <QString>

// What the add/edit dialog tells the user: its preview's status line and its
// messages, apart from the dialog.
namespace AddTexts {

inline QString messageTitle()
{
    return QStringLiteral("Glimmerscope");
}

// Shown once per address when another camlet already has it; the line break
// is written as the program always wrote it.
inline QString duplicateUrl()
{
    return QStringLiteral("Camlet with same URL already exists.") + QStringLiteral("\n\r") +
           QStringLiteral("Try type another URL.");
}

// What a new camlet's Picture URL field starts with.
inline QString urlStart()
{
    return QStringLiteral("http://");
}

inline QString incorrectUrl()
{
    return QStringLiteral("Incorrect URL format");
}

inline QString noTemporaryFolder()
{
    return QStringLiteral("Cannot create a private temporary folder for the preview");
}

inline QString connecting()
{
    return QStringLiteral("Connecting...");
}

inline QString jpegError()
{
    return QStringLiteral("JPEG error");
}

inline QString previewShown(int scalePercent)
{
    return QStringLiteral("OK (Scale: %1%)").arg(scalePercent);
}

} // namespace AddTexts
