#include "ProgramSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString TableFile = QStringLiteral("Glimdeck.sqlite");

bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the missing folders of a path, private to the user as the XDG base
// directory rules ask.
bool makeFolders(const QString &folder, int *error)
{
    QString made;
    for (const QString &part : folder.split(u'/', Qt::SkipEmptyParts)) {
        made += u'/' + part;
        if (::mkdir(QFile::encodeName(made).constData(), 0700) != 0 && errno != EEXIST) {
            *error = errno;
            return false;
        }
    }
    return true;
}

} // namespace

ProgramPlaces::Facts ProgramSetup::factsFor(const QString &programFolder)
{
    ProgramPlaces::Facts facts;
    facts.programFolder = programFolder;
    const QString data = QDir(programFolder).filePath(QStringLiteral("Data"));
    const QString table = data + u'/' + TableFile;
    // SQLite writes its journal beside the table, so the folder must take
    // new files too.
    facts.writableCatalog = QFileInfo(table).isFile() && writable(table) && writable(data);
    facts.installedShare = QFileInfo(QDir(programFolder).filePath(QStringLiteral("../share/glimmerscope"))).isDir();
    facts.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    facts.home = QDir::homePath();
    return facts;
}

Outcome<bool> ProgramSetup::provideCatalog(const ProgramPlaces &places)
{
    const QString target = places.catalogFolder + u'/' + TableFile;
    if (places.suppliedCatalog.isEmpty() || QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return false;
    const auto failed = [&](const QString &why) {
        return Outcome<bool>::failure(
            QStringLiteral("Cannot make your catalogue %1 from %2: %3").arg(target, places.suppliedCatalog, why));
    };
    QFile supplied(places.suppliedCatalog);
    if (!supplied.open(QIODevice::ReadOnly))
        return failed(supplied.errorString());
    int error = 0;
    if (!makeFolders(places.catalogFolder, &error))
        return failed(systemError(error));
    QTemporaryFile part(places.catalogFolder + QStringLiteral("/.Glimdeck.sqlite.XXXXXX"));
    if (!part.open())
        return failed(part.errorString());
    while (!supplied.atEnd()) {
        const QByteArray block = supplied.read(1 << 16);
        if (supplied.error() != QFileDevice::NoError)
            return failed(supplied.errorString());
        if (part.write(block) != block.size())
            return failed(part.errorString());
    }
    if (!part.flush() || ::fsync(part.handle()) != 0)
        return failed(part.errorString());
    // link() never replaces: a table that appeared meanwhile stays.
    if (::link(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        const int linkError = errno;
        return linkError == EEXIST ? Outcome<bool>(false) : failed(systemError(linkError));
    }
    return true;
}
