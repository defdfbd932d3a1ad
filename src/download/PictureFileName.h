#pragma once

#include "Outcome.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The name under which a viewer keeps each downloaded picture: the camlet's
// name made safe for a file name, then the moment of the download in the
// layout that the user picked as the file-name mask. The same name serves the
// temporary download file, the autosaved picture and the Save Picture proposal.
class PictureFileName final
{
public:
    PictureFileName() = delete;

    // The mask texts as the preferences store them, in the order the
    // preferences list them. The third is the first-run default; the sixth
    // writes every field zero-padded, so its names sort by their moments.
    static const QStringList &maskTexts();
    // The mask a first start writes into the settings.
    static const QString &defaultMask() { return maskTexts().at(2); }

    // The camlet name with each of / \ * | ? : " ' replaced by "-".
    static QString cleanName(const QString &camName);

    // The longest file name the usual Linux file systems take, in bytes.
    static constexpr qsizetype MaxFileNameBytes = 255;
    // text without NUL characters, cut at the end of a whole character so
    // that it takes at most maxBytes in UTF-8.
    static QString fitted(const QString &text, qsizetype maxBytes);

    // Fails, saying why, when mask is none of the mask texts (compared with
    // case). The camlet's name is cleaned, loses any NUL and is cut so that
    // the whole file name fits MaxFileNameBytes; the date and time stay whole.
    static Outcome<QString> buildPictureFileName(const QString &camName, const QDateTime &moment, const QString &mask);
};
