#include "AutosaveWriter.h"

#include "PictureFileName.h"
#include "ReadableText.h"
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all of bytes; returns 0 or the errno of the failed write. A short
// write without an error (the file-size limit, a full disk) counts as ENOSPC.
int writeAll(int fd, const QByteArray &bytes, qint64 *written)
{
    *written = 0;
    while (*written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + *written, size_t(bytes.size() - *written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        *written += n;
    }
    return 0;
}

// Makes the folder and those above it that are missing; 0 or the errno.
int makeFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
        return 0;
    if (errno != ENOENT)
        return errno;
    const qsizetype slash = path.lastIndexOf('/', path.endsWith('/') ? path.size() - 2 : -1);
    if (slash <= 0)
        return ENOENT;
    if (const int error = makeFolder(path.left(slash)); error != 0)
        return error;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

} // namespace

QString AutosaveWriter::autosavePath(const QString &directory, const QString &fileName)
{
    if (directory.isEmpty() || fileName.isEmpty())
        return {};
    if (directory.endsWith(u'/'))
        return directory + fileName;
    return directory + u'/' + fileName;
}

Outcome<void> AutosaveWriter::writePicture(const QString &directory, const QString &fileName,
                                           const QByteArray &jpegBytes)
{
    // An empty folder would put pictures into the file system's root.
    if (directory.isEmpty())
        return Outcome<void>::failure(QStringLiteral("Autosave failed: no autosave folder is set"));
    if (fileName.isEmpty())
        return Outcome<void>::failure(QStringLiteral("Autosave failed: no picture file name (unknown file-name mask)"));
    // The name comes from the camlet's name; it must stay one file in the folder.
    if (fileName.contains(u'/') || fileName.contains(QChar(u'\0')) || fileName == QLatin1String(".") ||
        fileName == QLatin1String(".."))
        return Outcome<void>::failure(
            QStringLiteral("Autosave failed: invalid file name %1").arg(ReadableText::cut(fileName)));

    const QString path = autosavePath(directory, fileName);
    // Messages name the path cut to what a status line can show.
    const QString shownPath = ReadableText::cut(path);
    // A folder that is not there yet (the pictures folder of a new settings
    // file, a disk's folder removed by hand) is made, as the user asked for
    // pictures in it; only the user may look into what it makes.
    if (!QFileInfo(directory).isDir()) {
        if (QFileInfo::exists(directory))
            return Outcome<void>::failure(
                QStringLiteral("Autosave failed: %1 is not a folder").arg(ReadableText::cut(directory)));
        const int error = makeFolder(QFile::encodeName(directory));
        if (error != 0)
            return Outcome<void>::failure(QStringLiteral("Autosave failed: cannot create folder %1: %2")
                                              .arg(ReadableText::cut(directory), RegularFile::systemText(error)));
    }

    // The new picture goes into a file of its own, created here and now
    // (O_EXCL: never an existing file or a link someone placed), and is
    // renamed over the name only when it is complete. The rename replaces
    // whatever has the name, a link included, and never writes through it;
    // a failed write leaves the picture saved earlier as it was.
    // The name of the new file is the picture's own cut short enough to
    // leave room for the random part within the file system's limit.
    const QString partName = PictureFileName::fitted(fileName, PictureFileName::MaxFileNameBytes - 16);
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = QFile::encodeName(
            autosavePath(directory, QStringLiteral(".%1.%2.part")
                                        .arg(partName)
                                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Outcome<void>::failure(
            QStringLiteral("Autosave failed: cannot create %1: %2").arg(shownPath, RegularFile::systemText(errno)));

    // The size is checked before the rename: a write cut short part way must
    // not replace the old picture with a truncated one.
    qint64 written = 0;
    int error = writeAll(fd, jpegBytes, &written);
    struct stat info
    {
    };
    if (error == 0 && (::fstat(fd, &info) != 0 || info.st_size != jpegBytes.size()))
        error = ENOSPC;
    // On the disk before the name points at it, so a crash right after the
    // rename cannot leave an empty picture under the name.
    if (error == 0 && ::fdatasync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        const QString reason =
            error == ENOSPC || error == EFBIG
                ? QStringLiteral("only %1 of %2 bytes written (disk full?)").arg(written).arg(jpegBytes.size())
                : RegularFile::systemText(error);
        return Outcome<void>::failure(QStringLiteral("Autosave failed: cannot write %1: %2").arg(shownPath, reason));
    }
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int renameError = errno;
        ::unlink(temp.constData());
        return Outcome<void>::failure(QStringLiteral("Autosave failed: cannot write %1: %2")
                                          .arg(shownPath, RegularFile::systemText(renameError)));
    }
    return Outcome<void>::success();
}
