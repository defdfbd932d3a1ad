// The MJPEG stream parser on any bytes, cut into pieces of any size: it never
// reads out of bounds, always takes bytes while it can, and holds no more
// than its bound of memory.
#include "MultipartStreamParser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte: the boundary's length; the second: the piece size.
    const std::size_t boundaryLength = std::min<std::size_t>(data[0] % 80, size - 2);
    const qsizetype piece = data[1] % 97 + 1;
    const QByteArray boundary(reinterpret_cast<const char *>(data + 2), qsizetype(boundaryLength));
    const char *body = reinterpret_cast<const char *>(data + 2 + boundaryLength);
    const qsizetype bodySize = qsizetype(size - 2 - boundaryLength);

    // The Content-Type reader on the same bytes.
    (void)MultipartStreamParser::boundaryOf(QByteArray("multipart/x-mixed-replace; ") + QByteArray(body, bodySize));

    constexpr qint64 MaxPart = 4096;
    MultipartStreamParser parser(boundary, MaxPart);
    qsizetype at = 0;
    while (at < bodySize) {
        const qsizetype offered = std::min(piece, bodySize - at);
        const qsizetype taken = parser.feed(body + at, offered);
        if (taken < 0 || taken > offered)
            std::abort();
        at += taken;
        if (parser.hasPart()) {
            const MultipartStreamParser::Part part = parser.takePart();
            if (part.body.size() > MaxPart)
                std::abort();
            (void)part.header("Content-Type");
            continue;
        }
        if (parser.error() != MultipartStreamParser::Error::None || parser.closed())
            break;
        // Nothing waits and nothing went wrong: bytes offered must be taken.
        if (taken == 0)
            std::abort();
        // A part of at most MaxPart bytes, its headers, and a line being read.
        if (parser.heldBytes() > 4 * (MaxPart + MultipartStreamParser::MaxHeaderBytes) + 4 * bodySize + (1 << 20))
            std::abort();
    }
    return 0;
}
