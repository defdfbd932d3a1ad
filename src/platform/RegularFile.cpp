#include "RegularFile.h"

#include "ReadableText.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString RegularFile::systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString RegularFile::sizeText(qint64 bytes)
{
    constexpr qint64 KB = 1024, MB = 1024 * 1024;
    if (bytes >= MB && bytes % MB == 0)
        return QStringLiteral("%1 MB").arg(bytes / MB);
    if (bytes >= KB && bytes % KB == 0)
        return QStringLiteral("%1 KB").arg(bytes / KB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

namespace {

struct Failures
{
    QString shown;
    qint64 maxBytes;

    QString tooLarge() const
    {
        return QStringLiteral("%1 is larger than %2").arg(shown, RegularFile::sizeText(maxBytes));
    }
    QString notAFile() const
    {
        return QStringLiteral("%1 is not an ordinary file (a folder, device or pipe)").arg(shown);
    }
    QString cannot(const char *what, int error) const
    {
        return QStringLiteral("Cannot %1 %2: %3").arg(QLatin1String(what), shown, RegularFile::systemText(error));
    }
};

// The opened file and its size as fstat saw it, or why not.
Outcome<std::pair<int, qint64>> openChecked(const QString &path, const Failures &says)
{
    using Result = Outcome<std::pair<int, qint64>>;
    if (path.isEmpty())
        return Result::failure(says.cannot("open", ENOENT));

    // The type is looked at before the open, so a device is never opened at
    // all, and again on the opened file, in case the name was swapped in
    // between; O_NONBLOCK keeps even that open from waiting for a writer.
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) != 0)
        return Result::failure(says.cannot("open", errno));
    if (!S_ISREG(info.st_mode))
        return Result::failure(says.notAFile());
    if (info.st_size > says.maxBytes)
        return Result::failure(says.tooLarge());
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Result::failure(says.cannot("open", errno));
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Result::failure(says.notAFile());
    }
    if (info.st_size > says.maxBytes) {
        ::close(fd);
        return Result::failure(says.tooLarge());
    }
    return std::pair<int, qint64>(fd, qint64(info.st_size));
}

} // namespace

Outcome<int> RegularFile::open(const QString &path, qint64 maxBytes)
{
    const Failures says{ReadableText::cut(path), maxBytes};
    const auto opened = openChecked(path, says);
    if (!opened)
        return Outcome<int>::failure(opened.error());
    return opened.value().first;
}

Outcome<QByteArray> RegularFile::read(const QString &path, qint64 maxBytes)
{
    const Failures says{ReadableText::cut(path), maxBytes};
    const auto failure = [](const QString &text) { return Outcome<QByteArray>::failure(text); };
    const auto opened = openChecked(path, says);
    if (!opened)
        return failure(opened.error());
    const int fd = opened.value().first;
    const qint64 size = opened.value().second;

    // The file may grow while it is read: one byte past the bound says so.
    QByteArray bytes(qsizetype(std::min<qint64>(size, maxBytes) + 1), Qt::Uninitialized);
    qsizetype got = 0;
    int error = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes)
                break;
            bytes.resize(qsizetype(std::min<qint64>(qint64(got) * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (error != 0)
        return failure(says.cannot("read", error));
    if (got > maxBytes)
        return failure(says.tooLarge());
    bytes.truncate(got);
    return bytes;
}
