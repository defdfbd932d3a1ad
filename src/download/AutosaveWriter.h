#pragma once

#include <QByteArray>
#include <QString>

// Writes a downloaded picture into the autosave folder, byte for byte as it
// came from the camlet's server. The new file is written beside the target
// and renamed over it only when complete, so a failed write (missing folder,
// no permission, full disk) never damages a picture saved earlier.
class AutosaveWriter final
{
public:
    AutosaveWriter() = delete;

    // directory + "/" + fileName; no second "/" when directory already ends
    // in one. Empty when either part is empty.
    static QString autosavePath(const QString &directory, const QString &fileName);

    // Returns an empty text on success, otherwise a short text for the
    // viewer's status line. An existing file of that name is replaced.
    static QString writePicture(const QString &directory, const QString &fileName, const QByteArray &jpegBytes);
};
