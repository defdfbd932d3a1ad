#pragma once

#include "ExchangeRow.h"

#include <QByteArray>

class QIODevice;

// Reads a device line by line in bounded memory: a line longer than the
// bound, or one holding a NUL byte (a binary file), ends the reading with
// the line's number instead of growing the buffer or filling a preview with
// rubbish. Line ends LF and CR LF; a UTF-8 byte order mark is skipped.
class LineReader final
{
public:
    static constexpr qsizetype DefaultMaxLine = qsizetype(1) << 20;

    enum class Ends { Plain, KeepCarriageReturn };

    // KeepCarriageReturn leaves a CR before the LF on the line, for readers
    // whose texts may hold CR LF themselves.
    explicit LineReader(QIODevice &device, qsizetype maxLine = DefaultMaxLine, Ends ends = Ends::Plain);

    // The next line without its end; false at the end of the device or on failure.
    bool next(QByteArray *line);
    // The number of the line next() gave last, counting from 1.
    int lineNumber() const { return m_line; }
    bool failed() const { return m_failed; }
    const ExchangeNote &failure() const { return m_failure; }

private:
    bool fill();
    void fail(const QString &message);

    QIODevice &m_device;
    qsizetype m_maxLine;
    Ends m_ends;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    int m_line = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    ExchangeNote m_failure;
};
