#pragma once

#include "CamletCount.h"

#include <QString>

// The words of the import and export dialogs, in one place.
namespace ExchangeTexts {

inline QString exportTitle()
{
    return QStringLiteral("Export Camlets");
}
inline QString importTitle()
{
    return QStringLiteral("Import Camlets");
}
inline QString fileLabel()
{
    return QStringLiteral("&File:");
}
inline QString scopeCategory(const QString &category)
{
    return QStringLiteral("The &category on show (%1)").arg(category);
}
inline QString scopeSelected()
{
    return QStringLiteral("The &selected camlet");
}
inline QString scopeAll()
{
    return QStringLiteral("The &whole catalogue");
}
inline QString fileFilters()
{
    return QStringLiteral("Camlet list (*.txt);;CSV (*.csv);;Picture addresses (*.urls)");
}
inline QString importButton()
{
    return QStringLiteral("Import");
}
inline QString alreadyThere()
{
    return QStringLiteral("already there");
}
inline QString noFileName()
{
    return QStringLiteral("Enter the name of the file to write.");
}
inline QString summary(int rows, int checked, int there, int refused)
{
    return QStringLiteral("%1 rows: %2 to import, %3 already there, %4 refused")
        .arg(rows)
        .arg(checked)
        .arg(there)
        .arg(refused);
}
inline QString imported(int rows, const QString &file)
{
    return QStringLiteral("%1 imported from %2").arg(camletCount(rows), file);
}

// A login's password is never written by the dialog.
inline QString passwordsLeftOut(int logins)
{
    return QStringLiteral("Passwords left out: %1 (a camlet with a login is written with its user name only; give "
                          "its password again after importing)")
        .arg(logins);
}

inline QString exported(int rows, const QString &file)
{
    return QStringLiteral("%1 written to %2").arg(camletCount(rows), file);
}

} // namespace ExchangeTexts
