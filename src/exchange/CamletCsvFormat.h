#pragma once

#include "ExchangeRow.h"

#include <QByteArray>

class QIODevice;

// Camlets as comma-separated values (RFC 4180, UTF-8), read and written by
// libcsv: a header row of field names, then one record per camlet. Columns
// may come in any order and some may be missing. A text that a spreadsheet
// would run as a formula is written with a leading apostrophe, which reading
// takes off again.
class CamletCsvFormat final
{
public:
    CamletCsvFormat() = delete;

    static ExchangeRead read(QIODevice &device);

    static QByteArray header();
    static void appendRow(QByteArray &out, const QVariantList &values);

    // The text as written to a cell, and a cell's text as read back.
    static QString guarded(const QString &text);
    static QString unguarded(const QString &text);
};
