#include "PagerReply.h"

#include <algorithm>
#include <cstring>

namespace PagerReply {

Reading read(const ReadChunk &readChunk)
{
    Reading reading;
    char buffer[ReadSize];
    for (;;) {
        std::memset(buffer, 0, sizeof buffer);
        const qsizetype got = qMax<qsizetype>(0, qMin(ReadSize, readChunk(buffer, ReadSize)));
        ++reading.reads;
        // The buffer is read as a C string, so a NUL ends this chunk's text
        // even when the server sent more after it.
        reading.text.append(buffer, qsizetype(strnlen(buffer, ReadSize)));
        if (got < ReadSize)
            return reading;
    }
}

Reading read(const QByteArray &reply)
{
    qsizetype at = 0;
    return read([&](char *buffer, qsizetype size) {
        const qsizetype n = std::min(size, reply.size() - at);
        std::memcpy(buffer, reply.constData() + at, size_t(n));
        at += n;
        return n;
    });
}

} // namespace PagerReply
