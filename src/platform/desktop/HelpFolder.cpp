#include "HelpFolder.h"

#include "ReadableText.h"
#include "RegularFile.h"

#include <QDir>
#include <QFileInfo>

HelpFolder::HelpFolder(const QString &folder) : m_folder(folder), m_canonical(QFileInfo(folder).canonicalFilePath()) {}

Outcome<QString> HelpFolder::locate(const QUrl &url) const
{
    const QString path = url.toLocalFile();
    const QString shown = ReadableText::cut(url.isLocalFile() ? path : url.toString());
    if (!url.isLocalFile())
        return Outcome<QString>::failure(QStringLiteral("The help cannot show \"%1\".").arg(shown));
    // The real path: "..", and links in any part of it, resolved.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty() || m_canonical.isEmpty())
        return Outcome<QString>::failure(QStringLiteral("Cannot find the help page \"%1\".").arg(shown));
    if (!real.startsWith(m_canonical + u'/'))
        return Outcome<QString>::failure(QStringLiteral("The help page \"%1\" is outside the help folder.").arg(shown));
    const QFileInfo file(real);
    if (!file.isFile())
        return Outcome<QString>::failure(QStringLiteral("The help page \"%1\" is not a file.").arg(shown));
    if (file.size() > MaxFileBytes)
        return Outcome<QString>::failure(
            QStringLiteral("The help page \"%1\" is larger than %2.").arg(shown, RegularFile::sizeText(MaxFileBytes)));
    return real;
}

Outcome<QByteArray> HelpFolder::read(const QUrl &url) const
{
    const Outcome<QString> real = locate(url);
    if (!real)
        return Outcome<QByteArray>::failure(real.error());
    return RegularFile::read(real.value(), MaxFileBytes);
}
