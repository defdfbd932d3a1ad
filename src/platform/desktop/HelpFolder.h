#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// The folder of the help file, as the help window may read it: pages and
// pictures are ordinary files whose real path (links resolved) lies inside
// the folder, and none is larger than MaxFileBytes. A page cannot show a file
// from elsewhere on the disk, a device or a pipe, whatever it names.
class HelpFolder final
{
public:
    // Far more than any page or picture of the help.
    static constexpr qint64 MaxFileBytes = qint64(8) * 1024 * 1024;

    HelpFolder() = default;
    explicit HelpFolder(const QString &folder);

    QString path() const { return m_folder; }

    // The real path of the file that url names, when the help may show it;
    // otherwise the text that says why not.
    Outcome<QString> locate(const QUrl &url) const;
    // Its bytes, read within the size bound.
    Outcome<QByteArray> read(const QUrl &url) const;

private:
    QString m_folder;    // as given
    QString m_canonical; // links resolved; empty when the folder is missing
};
