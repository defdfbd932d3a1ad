#include "Ticqpager.h"

#include "PagerReply.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

namespace {

QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

} // namespace

Ticqpager::Ticqpager(QObject *owner) : QObject(owner), m_from(QStringLiteral("Anonymous")) {}

Ticqpager::~Ticqpager()
{
    if (m_transfer && m_driver)
        m_driver->cancel(m_transfer);
    if (m_loop)
        m_loop->quit();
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
    m_sent = false;
    if (m_loop)
        return; // a send is already waiting further up the stack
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

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_driver = &CurlMultiDriver::forCurrentThread();
    m_transfer = m_driver->start(request, this);
    m_loop = &loop;
    deadline.start(m_timeoutMs);
    QPointer<Ticqpager> self(this);
    // The user waits for the answer as for any blocking call, but the windows
    // still repaint and other downloads go on.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!self)
        return;
    m_loop = nullptr;
    if (m_transfer && m_driver)
        m_driver->cancel(m_transfer); // timed out
    m_transfer = 0;

    m_replyText = PagerReply::read(m_reply).text;
    m_sent = m_replyComplete && !m_badReply && m_statusCode >= 200 && m_statusCode <= 299;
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
    if ((m_contentLength >= 0 && m_reply.size() >= m_contentLength) || m_reply.size() >= MaxReplySize) {
        if (m_contentLength >= 0)
            m_reply.truncate(m_contentLength);
        m_replyComplete = true;
        return false;
    }
    return true;
}

void Ticqpager::onFinished(const CurlMultiDriver::Result &result)
{
    m_transfer = 0;
    if (result.kind == CurlMultiDriver::Result::Kind::Ok && m_headersDone)
        m_replyComplete = true;
    if (m_loop)
        m_loop->quit();
}
