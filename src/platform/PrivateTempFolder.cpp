#include "PrivateTempFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FolderPrefix = QStringLiteral("glimmerscope-");

// The start time of a process in clock ticks since boot (field 22 of its stat
// line); with the process id it tells a process apart from a later one that
// got the same id. Empty when the process does not exist.
QByteArray startTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')'); // the command name may hold blanks
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is field 3 (the state), so field 22 is fields[19].
    return fields.size() > 19 ? fields[19] : QByteArray();
}

bool ownerIsGone(const QByteArray &owner)
{
    const QList<QByteArray> parts = owner.trimmed().split(' ');
    if (parts.size() != 2)
        return false;
    bool ok = false;
    const qint64 pid = parts[0].toLongLong(&ok);
    if (!ok || pid <= 0 || parts[1].isEmpty())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    const QByteArray started = startTimeOf(pid);
    return !started.isEmpty() && started != parts[1];
}

// Reads the owner file of an opened folder without following a link.
QByteArray readOwner(int folder)
{
    const int fd = ::openat(folder, PrivateTempFolder::ownerFileName(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[64];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    return got > 0 ? QByteArray(text, qsizetype(got)) : QByteArray();
}

// Deletes the entries of an opened folder (links as links, never what they
// point to) and then the folder; a subfolder, which the program never makes,
// makes it stay.
bool removeFolder(int parent, const QByteArray &name, int folder)
{
    DIR *listing = ::fdopendir(::dup(folder));
    if (!listing)
        return false;
    while (dirent *entry = ::readdir(listing)) {
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(listing);
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
}

} // namespace

const char *PrivateTempFolder::ownerFileName()
{
    return ".owner";
}

QByteArray PrivateTempFolder::ownerText(qint64 pid)
{
    return QByteArray::number(pid) + ' ' + startTimeOf(pid) + '\n';
}

QString PrivateTempFolder::path()
{
    // QTemporaryDir uses mkdtemp: a new folder with mode 0700 and a random name,
    // so nobody can have placed a file or a link there beforehand.
    static QTemporaryDir folder(QDir::tempPath() + u'/' + FolderPrefix + QStringLiteral("XXXXXX"));
    static const bool owned = [] {
        if (!folder.isValid())
            return false;
        QFile owner(folder.filePath(QString::fromLatin1(ownerFileName())));
        return owner.open(QIODevice::WriteOnly | QIODevice::NewOnly) && owner.write(ownerText(::getpid())) > 0;
    }();
    Q_UNUSED(owned);
    return folder.isValid() ? folder.path() : QString();
}

int PrivateTempFolder::removeAbandoned(const QString &tempRoot)
{
    const int root = ::open(QFile::encodeName(tempRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return 0;
    int removed = 0;
    const QStringList names = QDir(tempRoot).entryList({FolderPrefix + u'*'},
                                                       QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : names) {
        const QByteArray name = QFile::encodeName(entry);
        // O_NOFOLLOW: a link named like one of ours is not ours.
        const int folder = ::openat(root, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        struct stat info
        {
        };
        if (::fstat(folder, &info) == 0 && info.st_uid == ::geteuid() && ownerIsGone(readOwner(folder)) &&
            removeFolder(root, name, folder))
            ++removed;
        ::close(folder);
    }
    ::close(root);
    return removed;
}
