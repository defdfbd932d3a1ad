#pragma once

#include <QString>

// What the viewer window tells the user on its status line and in its
// messages, apart from the window.
namespace ViewerTexts {

inline QString connecting()
{
    return QStringLiteral("Connecting...");
}

inline QString pictureShown()
{
    return QStringLiteral("OK");
}

inline QString waitForUpdate(int seconds)
{
    return QStringLiteral("Please wait %1 seconds for update").arg(seconds);
}

inline QString updateCanceled()
{
    return QStringLiteral("Update canceled");
}

inline QString cannotReadPicture(const QString &reason)
{
    return QStringLiteral("Cannot read the downloaded picture: %1").arg(reason);
}

inline QString notAPicture(const QString &decoderText)
{
    return QStringLiteral("Not a picture: %1").arg(decoderText);
}

// nativePath as the desktop writes it; reason is the file system's.
inline QString cannotSavePicture(const QString &nativePath, const QString &reason)
{
    return QStringLiteral("Cannot save the picture as \"%1\". %2").arg(nativePath, reason);
}

} // namespace ViewerTexts
