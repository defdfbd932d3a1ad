#include "AutosaveWriter.h"

#include <QFileInfo>
#include <QSaveFile>

QString AutosaveWriter::autosavePath(const QString &directory, const QString &fileName)
{
    if (directory.isEmpty() || fileName.isEmpty())
        return {};
    if (directory.endsWith(u'/'))
        return directory + fileName;
    return directory + u'/' + fileName;
}

QString AutosaveWriter::writePicture(const QString &directory, const QString &fileName, const QByteArray &jpegBytes)
{
    // An empty folder would put pictures into the file system's root.
    if (directory.isEmpty())
        return QStringLiteral("Autosave failed: no autosave folder is set");
    if (fileName.isEmpty())
        return QStringLiteral("Autosave failed: no picture file name (unknown file-name mask)");
    // The name comes from the camlet's name; it must stay one file in the folder.
    if (fileName.contains(u'/') || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return QStringLiteral("Autosave failed: invalid file name %1").arg(fileName);

    const QString path = autosavePath(directory, fileName);
    if (!QFileInfo(directory).isDir())
        return QStringLiteral("Autosave failed: folder %1 does not exist").arg(directory);

    QSaveFile file(path);
    // Unbuffered, and the size checked before the rename: when a buffered
    // write is cut short part way (disk full, file-size limit), QSaveFile can
    // report success and put the truncated file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return QStringLiteral("Autosave failed: cannot create %1: %2").arg(path, file.errorString());
    const qint64 written = file.write(jpegBytes);
    if (written != jpegBytes.size() || file.size() != jpegBytes.size()) {
        const QString reason =
            written < 0 || file.error() != QFileDevice::NoError
                ? file.errorString()
                : QStringLiteral("only %1 of %2 bytes written (disk full?)").arg(written).arg(jpegBytes.size());
        file.cancelWriting();
        return QStringLiteral("Autosave failed: cannot write %1: %2").arg(path, reason);
    }
    if (!file.commit())
        return QStringLiteral("Autosave failed: cannot write %1: %2").arg(path, file.errorString());
    return {};
}
