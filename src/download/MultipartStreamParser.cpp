#include "MultipartStreamParser.h"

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

MultipartStreamParser::MultipartStreamParser(const QByteArray &boundary, qint64 maxPartBytes)
    : m_maxPartBytes(maxPartBytes)
{
    // Some servers put the dashes of the boundary line into the parameter;
    // others send the parameter as the standard has it, behind two dashes.
    m_boundaries << "--" + boundary;
    if (boundary.startsWith("--"))
        m_boundaries << boundary;
    m_longestBoundary = m_boundaries.first().size();
}

MultipartStreamParser::Match MultipartStreamParser::matchBoundary(const char *p, qsizetype available,
                                                                  qsizetype *length) const
{
    Match result = Match::No;
    for (const QByteArray &boundary : m_boundaries) {
        const qsizetype n = boundary.size();
        if (std::memcmp(p, boundary.constData(), size_t(qMin(n, available))) != 0)
            continue;
        if (available <= n) {
            result = Match::NeedMore;
            continue;
        }
        const char after = p[n];
        if (after == '-') {
            // Only "--" closes; "--frame-x" is no boundary line of "frame".
            if (available == n + 1)
                result = Match::NeedMore;
            else if (p[n + 1] == '-') {
                *length = n + 2;
                return Match::Close;
            }
            continue;
        }
        if (after == '\r' || after == '\n' || after == ' ' || after == '\t') {
            *length = n + 1;
            return Match::Open;
        }
    }
    return result;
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
        m_line += data[i++];
        qsizetype length = 0;
        const Match match = matchBoundary(m_line.constData(), m_line.size(), &length);
        if (match == Match::NeedMore)
            continue;
        const char last = m_line.back();
        m_line.clear();
        if (match == Match::No) {
            m_skipLine = last != '\n';
            continue;
        }
        afterBoundary(match, last);
        return i;
    }
    return i;
}

void MultipartStreamParser::afterBoundary(Match match, char last)
{
    m_line.clear();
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
    m_scanAtLineStart = true; // a part may be empty: the boundary right after its headers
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
    qsizetype at = m_scanFrom;
    bool lineStart = m_scanAtLineStart;
    for (;;) {
        if (lineStart) {
            qsizetype length = 0;
            const Match match = matchBoundary(body.constData() + at, body.size() - at, &length);
            if (match == Match::NeedMore) {
                m_scanFrom = at;
                m_scanAtLineStart = true;
                break;
            }
            if (match != Match::No) {
                const qsizetype end = at + length;
                const char last = body[end - 1];
                const qsizetype unused = body.size() - end; // the next part's: fed again by the caller
                // The line end before the boundary belongs to the boundary.
                qsizetype bodyEnd = at;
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
        }
        const void *end = std::memchr(body.constData() + at, '\n', size_t(body.size() - at));
        if (!end) {
            m_scanFrom = body.size();
            m_scanAtLineStart = false;
            break;
        }
        at = static_cast<const char *>(end) - body.constData() + 1;
        lineStart = true;
    }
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

qint64 MultipartStreamParser::heldBytes() const
{
    return m_part.body.capacity() + m_line.capacity() + (m_ready ? m_ready->body.capacity() : 0);
}
