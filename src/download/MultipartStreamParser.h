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
// while that one waits, feed() takes no more bytes.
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

    enum class Error { None, PartTooLarge, HeaderTooLarge };

    // The most header bytes a part may have before its body.
    static constexpr qsizetype MaxHeaderBytes = 64 * 1024;

    // The boundary a Content-Type names, when it is a multipart/x-mixed-replace
    // one with a boundary parameter (quoted or not); nothing otherwise.
    static std::optional<QByteArray> boundaryOf(const QByteArray &contentType);

    // boundary: the parameter's value as sent, with or without a leading
    // "--" (servers differ). A part whose body grows beyond maxPartBytes is
    // an error.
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
    // Bytes held for parts (allocated, not merely used): the part being read
    // and the one waiting.
    qint64 heldBytes() const;

private:
    enum class State { Seek, Headers, SizedBody, OpenBody, BoundaryRest, Closed, Failed };
    enum class Match { No, NeedMore, Open, Close };

    // Whether a boundary line starts at p; *length: its bytes up to and
    // including the one after the boundary (a line end or a blank), or the
    // two dashes of the closing one.
    Match matchBoundary(const char *p, qsizetype available, qsizetype *length) const;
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

    QByteArray m_line;       // the start of the line being read (Seek, Headers)
    bool m_skipLine = false; // Seek: the rest of this line is no boundary
    qsizetype m_headerBytes = 0;
    Part m_part;
    qint64 m_bodyLength = -1;
    qsizetype m_scanFrom = 0; // OpenBody: where the search for the boundary goes on
    bool m_scanAtLineStart = true;
    std::optional<Part> m_ready;
};
