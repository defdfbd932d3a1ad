#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QString>

// Reads a file whose name comes from outside (the settings, a help page)
// without trusting what it names: only an ordinary file is read, never a
// FIFO (whose open waits for a writer), a device (/dev/zero never ends) or a
// folder, and only up to a size bound. Nothing here can block the caller for
// longer than the file system takes to read that many bytes.
class RegularFile final
{
public:
    RegularFile() = delete;

    // The whole file, or why not: it cannot be opened, is no ordinary file,
    // or holds more than maxBytes. Failure texts name the path cut to a
    // readable length.
    static Outcome<QByteArray> read(const QString &path, qint64 maxBytes);

    // The system's words for an errno value, in the user's language.
    static QString systemText(int error);

    // The same checks for a file read in pieces (an import of a million
    // rows is never held whole): an open descriptor of an ordinary file of
    // at most maxBytes, which the caller closes, or why not.
    static Outcome<int> open(const QString &path, qint64 maxBytes);

    // "16 MB", "64 KB" or "100 bytes": a bound as a person reads it.
    static QString sizeText(qint64 bytes);
};
