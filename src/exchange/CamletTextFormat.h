#pragma once

#include "ExchangeRow.h"

#include <QByteArray>

class QIODevice;

// The readable camlet list that the supplied catalogue is kept in: one block
// of "Field: value" lines per camlet, blocks separated by blank lines, '#'
// starting a comment line. In a text, \n is a line break, \r a carriage
// return, \\ a backslash and \s a space (written for spaces at either end,
// which the reader would otherwise trim). Flags are True or False, numbers
// decimal or 0x hex. The reader checks syntax and types; what a field may
// hold beyond that is its caller's business.
class CamletTextFormat final
{
public:
    CamletTextFormat() = delete;

    static ExchangeRead read(QIODevice &device);

    // What a written list starts with: comment lines that say what it is.
    static QByteArray header();
    // Every assignable field of the row, then a blank line.
    static void appendRow(QByteArray &out, const QVariantList &values);

    static QString escaped(const QString &text);
};
