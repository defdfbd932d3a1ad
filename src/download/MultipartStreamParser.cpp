#include "MultipartStreamParser.h"

#include <cctype>
#include <cstring>

QByteArray MultipartStreamParser::Part::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<QByteArray> MultipartStreamParser::boundaryOf(const QByteArray &contentType)
{
    // Parameters are split by hand: a quoted value may hold a semicolon.
    QList<QByteArray> fields;
    QByteArray field;
    bool quoted = false;
    for (char c : contentType) {
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            fields << field;
            field.clear();
            continue;
        }
        field += c;
    }
    fields << field;
    if (fields.first().trimmed().toLower() != "multipart/x-mixed-replace")
        return std::nullopt;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const qsizetype equals = fields[i].indexOf('=');
        if (equals < 0 || fields[i].left(equals).trimmed().toLower() != "boundary")
            continue;
        QByteArray value = fields[i].mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

MultipartStreamParser::Sniff MultipartStreamParser::sniff(const QByteArray &start, QByteArray *boundary)
{
    // "--" and the boundary, then a line "Name: value".
    const auto undecided = [&] { return start.size() < SniffBytes ? Sniff::NeedMore : Sniff::NoStream; };
    for (qsizetype i = 0; i < qMin<qsizetype>(2, start.size()); ++i) {
        if (start[i] != '-')
            return Sniff::NoStream;
    }
    const qsizetype firstEnd = start.indexOf('\n');
    if (firstEnd < 0)
        return start.size() > 2 + MaxBoundaryLength + 1 ? Sniff::NoStream : undecided();
    QByteArray first = start.left(firstEnd);
    if (first.endsWith('\r'))
        first.chop(1);
    first = first.mid(2);
    if (first.isEmpty() || first.size() > MaxBoundaryLength)
        return Sniff::NoStream;
    for (const char c : first) {
        if (uchar(c) <= ' ' || uchar(c) >= 0x7F)
            return Sniff::NoStream;
    }
    const qsizetype secondEnd = start.indexOf('\n', firstEnd + 1);
    if (secondEnd < 0)
        return undecided();
    const QByteArray second = start.mid(firstEnd + 1, secondEnd - firstEnd - 1);
    const qsizetype colon = second.indexOf(':');
    if (colon <= 0)
        return Sniff::NoStream;
    for (const char c : second.left(colon)) {
        if (!std::isalnum(uchar(c)) && c != '-')
            return Sniff::NoStream;
    }
    *boundary = first;
    return Sniff::Stream;
}

MultipartStreamParser::MultipartStreamParser(const QByteArray &boundary, qint64 maxPartBytes)
    : m_maxPartBytes(maxPartBytes)
{
    // A longer boundary is no stream of any camera; refused, it cannot make
    // every line cost as much as the boundary is long.
    if (boundary.size() > MaxBoundaryLength) {
        failWith(Error::BoundaryTooLong);
        return;
    }
    // Some servers put the dashes of the boundary line into the parameter;
    // others send the parameter as the standard has it, behind two dashes.
    m_boundaries << "--" + boundary;
    if (boundary.startsWith("--"))
        m_boundaries << boundary;
    m_longestBoundary = m_boundaries.first().size();
}

void MultipartStreamParser::LineMatch::restart()
{
    m_at = 0;
    m_alive = 0;
}

MultipartStreamParser::Match MultipartStreamParser::LineMatch::advance(const QList<QByteArray> &boundaries,
                                                                       const char *data, qsizetype size,
                                                                       qsizetype *used)
{
    if (m_at == 0)
        m_alive = (1u << boundaries.size()) - 1;
    qsizetype i = 0;
    while (i < size) {
        // As many bytes at once as every boundary still being compared has
        // left; one at a time where a boundary is whole and its next byte decides.
        qsizetype run = size - i;
        for (qsizetype b = 0; b < boundaries.size(); ++b) {
            if (m_alive & (1u << b))
                run = boundaries[b].size() > m_at ? qMin(run, boundaries[b].size() - m_at) : 1;
        }
        for (qsizetype b = 0; b < boundaries.size(); ++b) {
            const unsigned bit = 1u << b;
            if (!(m_alive & bit))
                continue;
            const qsizetype n = boundaries[b].size();
            bool alive = false;
            if (m_at < n) {
                alive = std::memcmp(data + i, boundaries[b].constData() + m_at, size_t(run)) == 0;
            } else if (m_at == n) {
                const char c = data[i];
                if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
                    *used = i + 1;
                    return Match::Open;
                }
                alive = c == '-'; // only "--" closes; "--frame-x" is no boundary line of "frame"
            } else if (data[i] == '-') {
                *used = i + 1;
                return Match::Close;
            }
            if (!alive)
                m_alive &= ~bit;
        }
        if (!m_alive) {
            *used = i;
            return Match::No;
        }
        m_at += run;
        i += run;
    }
    *used = size;
    return Match::NeedMore;
}

qsizetype MultipartStreamParser::feed(const char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size && !m_ready && m_state != State::Failed && m_state != State::Closed) {
        const char *at = data + done;
        const qsizetype left = size - done;
        switch (m_state) {
        case State::Seek:
            done += feedSeek(at, left);
            break;
        case State::Headers:
            done += feedHeaders(at, left);
            break;
        case State::SizedBody:
            done += feedSizedBody(at, left);
            break;
        case State::OpenBody:
            done += feedOpenBody(at, left);
            break;
        case State::BoundaryRest:
            done += feedBoundaryRest(at, left);
            break;
        case State::Closed:
        case State::Failed:
            break;
        }
    }
    // What follows the closing boundary is no part of anything.
    return m_state == State::Closed ? size : done;
}

qsizetype MultipartStreamParser::feedSeek(const char *data, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        if (m_skipLine) {
            const void *end = std::memchr(data + i, '\n', size_t(size - i));
            if (!end)
                return size;
            i = static_cast<const char *>(end) - data + 1;
            m_skipLine = false;
            continue;
        }
        qsizetype used = 0;
        const Match match = m_match.advance(m_boundaries, data + i, size - i, &used);
        i += used;
        if (match == Match::NeedMore)
            continue;
        m_match.restart();
        if (match == Match::No) {
            m_skipLine = true;
            continue;
        }
        afterBoundary(match, data[i - 1]);
        return i;
    }
    return i;
}

void MultipartStreamParser::afterBoundary(Match match, char last)
{
    m_line.clear();
    m_match.restart();
    m_skipLine = false;
    if (match == Match::Close) {
        m_state = State::Closed;
        return;
    }
    m_part = Part{};
    m_headerBytes = 0;
    m_state = last == '\n' ? State::Headers : State::BoundaryRest;
}

qsizetype MultipartStreamParser::feedBoundaryRest(const char *data, qsizetype size)
{
    const void *end = std::memchr(data, '\n', size_t(size));
    if (!end)
        return size;
    m_state = State::Headers;
    return static_cast<const char *>(end) - data + 1;
}

qsizetype MultipartStreamParser::feedHeaders(const char *data, qsizetype size)
{
    const void *end = std::memchr(data, '\n', size_t(size));
    const qsizetype take = end ? static_cast<const char *>(end) - data + 1 : size;
    if (m_headerBytes + take > MaxHeaderBytes) {
        failWith(Error::HeaderTooLarge);
        return take;
    }
    m_headerBytes += take;
    m_line.append(data, take);
    if (!end)
        return take;
    QByteArray line = std::exchange(m_line, QByteArray());
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        beginBody();
        return take;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        m_part.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return take;
}

void MultipartStreamParser::beginBody()
{
    bool ok = false;
    const qint64 length = m_part.header("Content-Length").toLongLong(&ok);
    if (ok && length >= 0) {
        if (length > m_maxPartBytes) {
            failWith(Error::PartTooLarge);
            return;
        }
        m_bodyLength = length;
        m_part.body.reserve(qsizetype(length));
        m_state = State::SizedBody;
        if (length == 0)
            completePart();
        return;
    }
    m_bodyLength = -1;
    m_scanFrom = 0;
    m_lineStart = 0;
    m_matching = true; // a part may be empty: the boundary right after its headers
    m_match.restart();
    m_state = State::OpenBody;
}

qsizetype MultipartStreamParser::feedSizedBody(const char *data, qsizetype size)
{
    const qsizetype take = qsizetype(qMin<qint64>(size, m_bodyLength - m_part.body.size()));
    m_part.body.append(data, take);
    if (m_part.body.size() == m_bodyLength)
        completePart();
    return take;
}

qsizetype MultipartStreamParser::feedOpenBody(const char *data, qsizetype size)
{
    QByteArray &body = m_part.body;
    body.append(data, size);
    const char *bytes = body.constData();
    qsizetype at = m_scanFrom;
    while (at < body.size()) {
        if (m_matching) {
            qsizetype used = 0;
            const Match match = m_match.advance(m_boundaries, bytes + at, body.size() - at, &used);
            at += used;
            if (match == Match::NeedMore)
                continue;
            m_match.restart();
            m_matching = false;
            if (match == Match::No)
                continue;
            const char last = bytes[at - 1];
            const qsizetype unused = body.size() - at; // the next part's: fed again by the caller
            // The line end before the boundary belongs to the boundary.
            qsizetype bodyEnd = m_lineStart;
            if (bodyEnd > 0 && body[bodyEnd - 1] == '\n') {
                --bodyEnd;
                if (bodyEnd > 0 && body[bodyEnd - 1] == '\r')
                    --bodyEnd;
            }
            body.truncate(bodyEnd);
            if (body.size() > m_maxPartBytes) {
                failWith(Error::PartTooLarge);
                return size - unused;
            }
            completePart();
            afterBoundary(match, last);
            return size - unused;
        }
        const void *end = std::memchr(bytes + at, '\n', size_t(body.size() - at));
        if (!end) {
            at = body.size();
            break;
        }
        at = static_cast<const char *>(end) - bytes + 1;
        m_matching = true;
        m_lineStart = at;
    }
    m_scanFrom = at;
    // Beyond the cap by more than an undecided boundary line could take back.
    if (body.size() - (m_longestBoundary + 3) > m_maxPartBytes)
        failWith(Error::PartTooLarge);
    return size;
}

void MultipartStreamParser::completePart()
{
    m_ready = std::move(m_part);
    m_part = Part{};
    m_state = State::Seek;
    m_line.clear();
    m_match.restart();
    m_skipLine = false;
}

MultipartStreamParser::Part MultipartStreamParser::takePart()
{
    Part part = std::move(*m_ready);
    m_ready.reset();
    return part;
}

void MultipartStreamParser::failWith(Error error)
{
    m_error = error;
    m_state = State::Failed;
    m_part = Part{};
    m_line.clear();
}

qint64 MultipartStreamParser::partBytes() const
{
    return m_state == State::Seek || m_state == State::Closed || m_state == State::Failed
               ? 0
               : m_headerBytes + m_part.body.size();
}

qint64 MultipartStreamParser::heldBytes() const
{
    return m_part.body.capacity() + m_line.capacity() + (m_ready ? m_ready->body.capacity() : 0);
}
