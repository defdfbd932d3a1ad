#include "LineReader.h"

#include <QIODevice>

namespace {
constexpr qsizetype ChunkSize = 64 * 1024;
}

LineReader::LineReader(QIODevice &device, qsizetype maxLine, Ends ends)
    : m_device(device), m_maxLine(maxLine), m_ends(ends)
{
}

void LineReader::fail(const QString &message)
{
    m_failed = true;
    m_failure = {m_line, message};
}

bool LineReader::fill()
{
    if (m_atEnd)
        return false;
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    const qsizetype before = m_buffer.size();
    m_buffer.resize(before + ChunkSize);
    qint64 got = 0;
    for (;;) {
        got = m_device.read(m_buffer.data() + before, ChunkSize);
        if (got != 0)
            break;
        // A pipe may have nothing yet; a file has nothing more.
        if (!m_device.isSequential() || m_device.atEnd() || !m_device.waitForReadyRead(30000)) {
            m_atEnd = true;
            break;
        }
    }
    if (got < 0) {
        m_buffer.resize(before);
        fail(QStringLiteral("cannot read the file: %1").arg(m_device.errorString()));
        return false;
    }
    m_buffer.resize(before + got);
    return got > 0;
}

bool LineReader::next(QByteArray *line)
{
    if (m_failed)
        return false;
    qsizetype searchFrom = m_pos;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', searchFrom);
        if (end >= 0 || m_atEnd) {
            if (end < 0 && m_pos >= m_buffer.size())
                return false;
            const qsizetype stop = end >= 0 ? end : m_buffer.size();
            ++m_line;
            if (stop - m_pos > m_maxLine) {
                fail(QStringLiteral("line %1 is longer than %2 bytes: not a camlet list").arg(m_line).arg(m_maxLine));
                return false;
            }
            *line = m_buffer.mid(m_pos, stop - m_pos);
            m_pos = end >= 0 ? end + 1 : m_buffer.size();
            if (m_ends == Ends::Plain && line->endsWith('\r'))
                line->chop(1);
            if (m_line == 1 && line->startsWith("\xEF\xBB\xBF"))
                line->remove(0, 3);
            if (line->contains('\0')) {
                fail(QStringLiteral("line %1 holds binary data (a NUL byte): not a text file").arg(m_line));
                return false;
            }
            return true;
        }
        if (m_buffer.size() - m_pos > m_maxLine) {
            ++m_line;
            fail(QStringLiteral("line %1 is longer than %2 bytes: not a camlet list").arg(m_line).arg(m_maxLine));
            return false;
        }
        searchFrom = m_buffer.size() - m_pos; // the part already searched moves to the front
        fill();
        if (m_failed)
            return false;
    }
}
