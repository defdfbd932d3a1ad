#pragma once

#include "ExchangeRow.h"

#include <QByteArray>

class QIODevice;

// A plain list of picture addresses, one a line; '#' starts a comment line.
// Reading gives rows with only the address; the import names them.
class AddressListFormat final
{
public:
    AddressListFormat() = delete;

    static ExchangeRead read(QIODevice &device);
    static void appendRow(QByteArray &out, const QVariantList &values);
};
