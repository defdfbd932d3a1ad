#include "AutosaveWriter.h"

#include <QDir>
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
        return QStringLiteral("Autosave failed: folder %1 does not exist").arg(QDir::toNativeSeparators(directory));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Autosave failed: cannot create %1: %2").arg(path, file.errorString());
    if (file.write(jpegBytes) != jpegBytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Autosave failed: cannot write %1: %2").arg(path, reason);
    }
    if (!file.commit())
        return QStringLiteral("Autosave failed: cannot write %1: %2").arg(path, file.errorString());
    return {};
}
