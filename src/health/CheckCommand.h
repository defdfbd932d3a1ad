#pragma once

#include "CamletChecker.h"

#include <QString>
#include <QTextStream>

// The camlet check of the command line: checks a category (or the whole
// catalogue), prints a tab-separated line per camlet as results come in and
// a summary at the end, keeps the results in the catalogue, and answers with
// the exit status (0 every camlet ok, 1 any not, 2 the catalogue failed).
// Needs a running Qt core application, no display.
class CheckCommand final
{
public:
    CheckCommand() = delete;

    static constexpr int AllOk = 0;
    static constexpr int SomeFailed = 1;
    static constexpr int CatalogFailed = 2;

    static int run(const QString &catalogFolder, const QString &category, const CamletChecker::Options &options,
                   QTextStream &out, QTextStream &err);

    // One output line's field: tabs and line breaks would break the line
    // apart, so they become blanks.
    static QString field(const QString &text);
};
