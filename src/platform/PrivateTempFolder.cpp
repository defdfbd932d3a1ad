#include "PrivateTempFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// Reads an opened owner file from its start.
QByteArray readOwner(int owner)
{
    char text[64];
    const ssize_t got = ::pread(owner, text, sizeof text, 0);
    return got > 0 ? QByteArray(text, qsizetype(got)) : QByteArray();
}

// The owner file of an opened folder, opened without following a link and
// locked; -1 when there is none, it is no ordinary file, or a running copy
// holds its lock.
int lockOwner(int folder)
{
    const int fd = ::openat(folder, PrivateTempFolder::ownerFileName(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writes the owner file of a new folder, locked before anyone can see it:
// it is made under another name, locked and filled, then renamed into
// place. The descriptor stays open, and so locked, until the process ends,
// however it ends. Returns whether the folder is owned.
bool claim(const QString &folderPath)
{
    const int folder = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const QByteArray made = QByteArray(PrivateTempFolder::ownerFileName()) + ".new";
    const int fd = ::openat(folder, made.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const QByteArray text = PrivateTempFolder::ownerText(::getpid());
    const bool owned = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size()) &&
                       ::renameat(folder, made.constData(), folder, PrivateTempFolder::ownerFileName()) == 0;
    if (!owned && fd >= 0)
        ::close(fd);
    ::close(folder);
    return owned; // the descriptor of an owned folder is kept on purpose
}

// The program's folders inside the run's folder (a wall's, a check's) hold
// only files; anything nested deeper than this is not the program's and
// makes its folder stay.
constexpr int SubfolderDepth = 1;

// Deletes the entries of an opened folder (links as links, never what they
// point to) and then the folder; its subfolders go the same way, down to
// depth more levels.
bool removeFolder(int parent, const QByteArray &name, int folder, int depth = SubfolderDepth)
{
    DIR *listing = ::fdopendir(::dup(folder));
    if (!listing)
        return false;
    while (dirent *entry = ::readdir(listing)) {
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        if (::unlinkat(folder, entry->d_name, 0) == 0 || (errno != EISDIR && errno != EPERM) || depth == 0)
            continue;
        // O_NOFOLLOW: a link is unlinked above, never entered.
        const int sub = ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            continue;
        removeFolder(folder, child, sub, depth - 1);
        ::close(sub);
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
    static const bool owned = folder.isValid() && claim(folder.path());
    Q_UNUSED(owned);
    return folder.isValid() ? folder.path() : QString();
}

QString PrivateTempFolder::subfolderTemplate(const QString &name)
{
    const QString own = path();
    if (own.isEmpty())
        return QDir::tempPath() + u'/' + FolderPrefix + name + QStringLiteral("-XXXXXX");
    return own + u'/' + name + QStringLiteral("-XXXXXX");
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
        if (::fstat(folder, &info) == 0 && info.st_uid == ::geteuid()) {
            // The lock is held while the folder goes, so a second sweep at
            // the same time skips it.
            const int owner = lockOwner(folder);
            if (owner >= 0 && ownerIsGone(readOwner(owner)) && removeFolder(root, name, folder))
                ++removed;
            if (owner >= 0)
                ::close(owner);
        }
        ::close(folder);
    }
    ::close(root);
    return removed;
}
