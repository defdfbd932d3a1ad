#pragma once

#include "Outcome.h"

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

    // A failure's text is short, for the viewer's status line. An existing
    // file of that name is replaced.
    static Outcome<void> writePicture(const QString &directory, const QString &fileName, const QByteArray &jpegBytes);
};
