#include "PrivateTempFolder.h"

#include <QDir>
#include <QTemporaryDir>

QString PrivateTempFolder::path()
{
    // QTemporaryDir uses mkdtemp: a new folder with mode 0700 and a random name,
    // so nobody can have placed a file or a link there beforehand.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/glimmerscope-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}
