#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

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

// The status line while a viewer waits to try again after a failure: the
// failure's own status text stays, the wait counts down behind it.
inline QString retryWait(const QString &failureStatus, int seconds)
{
    // One pass: a "%" in the server's text is not a place for the number.
    return QStringLiteral("%1 (next try in %2 s)").arg(failureStatus, QString::number(seconds));
}

// How many characters at the end of a status text are retryWait's countdown,
// which the status line never cuts; 0 for any other text.
inline qsizetype retryTailLength(const QString &status)
{
    static const QRegularExpression tail(QStringLiteral(" \\(next try in \\d+ s\\)$"));
    const QRegularExpressionMatch match = tail.match(status);
    return match.hasMatch() ? match.capturedLength() : 0;
}

// The status line while a stream's pictures arrive, with the rate of those
// shown once it is known.
inline QString streaming(std::optional<double> framesPerSecond = std::nullopt)
{
    if (!framesPerSecond)
        return QStringLiteral("Streaming");
    return QStringLiteral("Streaming, %1 frames/s").arg(*framesPerSecond, 0, 'f', 1);
}

// A stream that has sent nothing for a while, before its stall time ends it.
inline QString streamSilent(qint64 seconds)
{
    return QStringLiteral("No data from the server for %1 s").arg(seconds);
}

inline QString updateCanceled()
{
    return QStringLiteral("Update canceled");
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
