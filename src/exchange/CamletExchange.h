#pragma once

#include "ExchangeRow.h"
#include "Outcome.h"

#include <QString>
#include <functional>
#include <optional>

class QIODevice;

// The three forms camlets are exchanged in, told apart by the file's
// extension: the readable list (.txt), CSV (.csv) and addresses (.urls).
class CamletExchange final
{
public:
    enum class Format { Text, Csv, Addresses };

    CamletExchange() = delete;

    // A list larger than this is refused before it is read: ten times the
    // size of a million-row CSV export.
    static constexpr qint64 MaxFileBytes = qint64(2) << 30;

    static std::optional<Format> formatOf(const QString &path);
    // The extension a format's files carry, without the dot.
    static QString extension(Format format);

    static ExchangeRead read(QIODevice &device, Format format);
    // Reads the file in the format its extension names; an unknown extension,
    // a file that cannot be opened or one that is no ordinary file (a pipe,
    // a device) is a failure of the read, and none of them ever waits.
    static ExchangeRead readFile(const QString &path);

    // Hands every row to write, in field order; may throw (a store's error),
    // which abandons the file.
    using RowSource = std::function<void(const std::function<void(const QVariantList &)> &write)>;
    // Writes the rows through a temporary file that replaces the named one
    // only when complete; gives the number of rows written.
    static Outcome<int> writeFile(const QString &path, Format format, const RowSource &rows);
};
