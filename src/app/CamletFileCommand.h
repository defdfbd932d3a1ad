#pragma once

#include "ProgramPlaces.h"

#include <QString>

class QTextStream;

// The command line's export and import: the catalogue in and out of a file
// without a window, for scripts and for moving to another machine. The exit
// status: 0, 1 when an import refused a row, 2 when the file or the
// catalogue could not be used at all.
class CamletFileCommand final
{
public:
    CamletFileCommand() = delete;

    // category: a category as the main window's buttons name it; null for all.
    // A camlet with a login is written with its user name only, unless
    // withPasswords (its password then too, with a warning on err).
    static int exportCamlets(const ProgramPlaces &places, const QString &file, const QString &category,
                             QTextStream &out, QTextStream &err, bool withPasswords = false);
    static int importCamlets(const ProgramPlaces &places, const QString &file, QTextStream &out, QTextStream &err);
};
