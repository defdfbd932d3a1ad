#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>
#include <utility>

// Takes apart the body of a multipart/x-mixed-replace reply (the MJPEG stream
// of an IP camera) as its bytes arrive, in pieces of any size: one part after
// the other, each with its header lines and its body. A part's body is as long
// as its Content-Length says, or, without one, ends where the next boundary
// line begins; lines may end with CR LF or LF alone, and whatever precedes the
// first boundary is ignored.
//
// Memory stays bounded however long the stream runs: the parser holds the part
// being read and at most one completed part that its owner has not taken yet;
// while that one waits, feed() takes no more bytes. Time stays linear in the
// bytes fed: each byte is looked at a bounded number of times, whatever the
// pieces and however many lines look like the start of a boundary line.
class MultipartStreamParser final
{
public:
    struct Part
    {
        QList<std::pair<QByteArray, QByteArray>> headers; // names and values as sent
        QByteArray body;
        // The first value of a header, the name compared without regard to case.
        QByteArray header(const QByteArray &name) const;
    };

    enum class Error { None, PartTooLarge, HeaderTooLarge, BoundaryTooLong };

    // The most header bytes a part may have before its body.
    static constexpr qsizetype MaxHeaderBytes = 64 * 1024;
    // The longest boundary RFC 2046 allows; a longer one is refused at once.
    static constexpr qsizetype MaxBoundaryLength = 70;

    // The boundary a Content-Type names, when it is a multipart/x-mixed-replace
    // one with a boundary parameter (quoted or not); nothing otherwise.
    static std::optional<QByteArray> boundaryOf(const QByteArray &contentType);

    // Whether a body whose type names no stream is one all the same: it
    // begins with a boundary line and a header line, as some servers send
    // their streams under another type. Needs at most SniffBytes of the
    // body's start; *boundary: the boundary the first line names.
    enum class Sniff { NoStream, NeedMore, Stream };
    static constexpr qsizetype SniffBytes = 512;
    static Sniff sniff(const QByteArray &start, QByteArray *boundary);

    // boundary: the parameter's value as sent, with or without a leading
    // "--" (servers differ); one longer than MaxBoundaryLength leaves the
    // parser failed (BoundaryTooLong) before it takes a byte. A part whose
    // body grows beyond maxPartBytes is an error.
    MultipartStreamParser(const QByteArray &boundary, qint64 maxPartBytes);

    // Reads from data until a part is complete or the bytes run out, and
    // returns how many it took; the caller feeds the rest after taking the
    // part. Takes nothing while a part waits or after an error.
    qsizetype feed(const char *data, qsizetype size);

    bool hasPart() const { return m_ready.has_value(); }
    Part takePart();
    Error error() const { return m_error; }
    // The closing boundary has come: the stream has no more parts.
    bool closed() const { return m_state == State::Closed; }
    // Bytes of the part being read so far, its header lines included; 0
    // between parts.
    qint64 partBytes() const;
    // Bytes held for parts (allocated, not merely used): the part being read
    // and the one waiting.
    qint64 heldBytes() const;

private:
    enum class State { Seek, Headers, SizedBody, OpenBody, BoundaryRest, Closed, Failed };
    enum class Match { No, NeedMore, Open, Close };

    // Whether the line being read is a boundary line, decided as its bytes
    // come, however they are split: no byte is compared twice, so a line
    // that looks like a boundary for a long way costs no more than any other.
    class LineMatch
    {
    public:
        void restart();
        // The line's next bytes. NeedMore: all of them matched, the line may
        // still be a boundary line. Open: *used bytes end with the one behind
        // the boundary (a line end or a blank); Close: with the two dashes
        // of the closing boundary. No: the line is none, and its end lies at
        // or after *used bytes (boundaries hold no line end).
        Match advance(const QList<QByteArray> &boundaries, const char *data, qsizetype size, qsizetype *used);

    private:
        qsizetype m_at = 0;   // bytes of the line matched so far
        unsigned m_alive = 0; // the boundaries the line may still be, a bit each
    };

    qsizetype feedSeek(const char *data, qsizetype size);
    qsizetype feedHeaders(const char *data, qsizetype size);
    qsizetype feedSizedBody(const char *data, qsizetype size);
    qsizetype feedOpenBody(const char *data, qsizetype size);
    qsizetype feedBoundaryRest(const char *data, qsizetype size);
    void afterBoundary(Match match, char last);
    void beginBody();
    void completePart();
    void failWith(Error error);

    QList<QByteArray> m_boundaries; // the lines that may start a part, longest first
    qsizetype m_longestBoundary = 0;
    qint64 m_maxPartBytes;
    State m_state = State::Seek;
    Error m_error = Error::None;

    QByteArray m_line;       // the header line being read
    LineMatch m_match;       // Seek, and OpenBody at a line's start
    bool m_skipLine = false; // Seek: the rest of this line is no boundary
    qsizetype m_headerBytes = 0;
    Part m_part;
    qint64 m_bodyLength = -1;
    qsizetype m_scanFrom = 0;  // OpenBody: where the search for the boundary goes on
    qsizetype m_lineStart = 0; // OpenBody: where the line that may be a boundary began
    bool m_matching = true;    // OpenBody: m_match is following the line from m_lineStart
    std::optional<Part> m_ready;
};
