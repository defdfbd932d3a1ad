#include "Ticqpager.h"

#include "PagerReply.h"

#include <QUrl>

namespace {

QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

} // namespace

Ticqpager::Ticqpager(QObject *owner) : QObject(owner), m_from(QStringLiteral("Anonymous"))
{
    // Lets the whole program be tried against a pager of one's own.
    const QString host = qEnvironmentVariable(HostVariable);
    if (!host.isEmpty())
        m_host = host;
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &Ticqpager::complete);
}

Ticqpager::~Ticqpager()
{
    if (m_transfer && m_driver)
        m_driver->cancel(m_transfer);
}

QByteArray Ticqpager::requestUrl() const
{
    return "http://" + m_host.toUtf8() + "/scripts/WWPMsg.dll?from=" + encoded(m_from) +
           "&fromemail=" + encoded(m_fromemail) + "&subject=" + encoded(m_subject) + "&body=" + encoded(m_body) +
           "&to=" + encoded(m_toICQnumber) + "&submit=send";
}

void Ticqpager::resetReply()
{
    m_statusLineSeen = false;
    m_headersDone = false;
    m_replyComplete = false;
    m_badReply = false;
    m_statusCode = 0;
    m_contentLength = -1;
    m_reply.clear();
    m_replyText.clear();
}

void Ticqpager::Send()
{
    if (m_sending)
        return;
    m_sent = false;
    resetReply();

    CurlMultiDriver::Request request;
    request.url = requestUrl();
    request.headers = {
        QByteArrayLiteral("User-Agent: GetURL"),
        "Host: " + m_host.toUtf8(),
        QByteArrayLiteral("Pragma: no-cache"),
    };
    request.connectTimeoutMs = m_timeoutMs;
    request.stallTimeoutMs = m_timeoutMs;

    m_sending = true;
    m_driver = &CurlMultiDriver::forCurrentThread();
    m_transfer = m_driver->start(request, this);
    // The driver's own time-outs count from the last byte; this one bounds
    // the whole exchange.
    m_deadline.start(m_timeoutMs);
}

void Ticqpager::complete()
{
    m_deadline.stop();
    if (m_transfer && m_driver)
        m_driver->cancel(m_transfer); // timed out
    m_transfer = 0;
    m_sending = false;

    m_replyText = PagerReply::read(m_reply).text;
    m_sent = m_replyComplete && !m_badReply && m_statusCode >= 200 && m_statusCode <= 299;
    Q_EMIT finished(m_sent);
}

bool Ticqpager::onHeaderLine(const QByteArray &raw)
{
    QByteArray line = raw;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (!m_statusLineSeen) {
        const QByteArray code = line.mid(9, 3);
        bool ok = line.startsWith("HTTP/") && line.size() >= 12 && line[8] == ' ';
        for (char c : code)
            ok = ok && c >= '0' && c <= '9';
        if (!ok) {
            m_badReply = true;
            return false;
        }
        m_statusCode = code.toInt();
        m_statusLineSeen = true;
        return true;
    }
    if (line.isEmpty()) {
        if (m_statusCode < 200) { // an interim answer; the real one follows
            m_statusLineSeen = false;
            m_contentLength = -1;
            return true;
        }
        m_headersDone = true;
        if (m_contentLength == 0) {
            m_replyComplete = true;
            return false;
        }
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
        if (ok && length >= 0)
            m_contentLength = length;
    }
    return true;
}

bool Ticqpager::onBodyData(const char *data, qsizetype size)
{
    if (!m_headersDone)
        return false;
    m_reply.append(data, qMin(size, MaxReplySize - m_reply.size()));
    // A reply of announced length is read once it is all there, whether or
    // not the server closes the connection.
    if (m_contentLength >= 0 && m_reply.size() >= m_contentLength) {
        m_reply.truncate(m_contentLength);
        m_replyComplete = true;
        return false;
    }
    // More than any pager says is no pager's answer: cut off, never complete.
    return m_reply.size() < MaxReplySize;
}

void Ticqpager::onFinished(const CurlMultiDriver::Result &result)
{
    m_transfer = 0;
    // Closed by the server: complete only when all it announced has come.
    if (result.kind == CurlMultiDriver::Result::Kind::Ok && m_headersDone &&
        (m_contentLength < 0 || m_reply.size() >= m_contentLength) && m_reply.size() < MaxReplySize)
        m_replyComplete = true;
    complete();
}
