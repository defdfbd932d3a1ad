#include "TestHttpServer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

TestHttpServer::Reply &TestHttpServer::Reply::then(QByteArray bytes, int delayMs)
{
    pieces.append({delayMs, std::move(bytes)});
    return *this;
}

TestHttpServer::Reply &TestHttpServer::Reply::thenWhen(std::function<bool()> condition, QByteArray bytes)
{
    pieces.append({0, std::move(bytes), std::move(condition)});
    return *this;
}

TestHttpServer::Reply TestHttpServer::Reply::http(int code, const QByteArray &reason, const QList<QByteArray> &headers,
                                                  const QByteArray &body)
{
    QByteArray text = "HTTP/1.0 " + QByteArray::number(code) + ' ' + reason + "\r\n";
    for (const QByteArray &h : headers)
        text += h + "\r\n";
    text += "\r\n" + body;
    Reply r;
    r.then(text);
    return r;
}

TestHttpServer::Reply TestHttpServer::Reply::silence()
{
    Reply r;
    r.closeAtEnd = false;
    return r;
}

TestHttpServer::Reply TestHttpServer::Reply::picture(const QByteArray &jpeg)
{
    return http(200, "OK", {"Content-Type: image/jpeg", "Content-Length: " + QByteArray::number(jpeg.size())}, jpeg);
}

// A request from the end of its head until it is counted out.
struct TestHttpServer::Open
{
    QString host;
    QByteArray path;
    bool counted = false;
};

TestHttpServer::TestHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    m_clock.start();
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    setReply(Reply::http(200, "OK", {}, "hello"));
}

TestHttpServer::~TestHttpServer() = default;

void TestHttpServer::useTls(const QSslConfiguration &configuration)
{
    delete m_server;
    auto *server = new QSslServer(this);
    server->setSslConfiguration(configuration);
    // Handshakes end after the accept: the socket is pending only then.
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::onNewConnection);
    m_server = server;
    m_tls = true;
}

bool TestHttpServer::listen(const QHostAddress &address)
{
    if (!m_server->listen(address, 0))
        return false;
    m_address = m_server->serverAddress();
    m_port = m_server->serverPort();
    return true;
}

bool TestHttpServer::listenOnLoopbackHosts()
{
    if (!m_server->listen(QHostAddress::AnyIPv4, 0))
        return false;
    m_loopbackHosts = true;
    m_address = QHostAddress::LocalHost;
    m_port = m_server->serverPort();
    return true;
}

void TestHttpServer::stop()
{
    m_server->close();
}

bool TestHttpServer::resume()
{
    return m_server->listen(m_address, m_port);
}

quint16 TestHttpServer::port() const
{
    return m_port;
}

QString TestHttpServer::url(const QString &path) const
{
    const QHostAddress a = m_address;
    const QString host =
        a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(a.toString()) : a.toString();
    return QStringLiteral("%1://%2:%3%4")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(port())
        .arg(path);
}

QString TestHttpServer::urlOn(int host, const QString &path) const
{
    return QStringLiteral("http://127.0.0.%1:%2%3").arg(host).arg(port()).arg(path);
}

QByteArray TestHttpServer::pathOf(const QByteArray &request)
{
    const qsizetype start = request.indexOf(' ') + 1;
    const qsizetype end = request.indexOf(' ', start);
    return request.mid(start, end < 0 ? -1 : end - start);
}

void TestHttpServer::setReply(const Reply &reply)
{
    m_script = [reply](const QByteArray &) { return reply; };
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_loopbackHosts && !socket->localAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        m_acceptTimes << m_clock.elapsed();
        socket->setParent(this);
        struct Incoming
        {
            QByteArray bytes;
            bool answered = false;
        };
        auto incoming = std::make_shared<Incoming>();
        auto open = std::make_shared<Open>();
        open->host = socket->localAddress().toString();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, incoming, open] {
            const QByteArray more = socket->readAll();
            if (incoming->answered)
                return; // whatever follows the request head is not ours to judge
            incoming->bytes += more;
            const qsizetype end = incoming->bytes.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            incoming->answered = true;
            incoming->bytes.truncate(end + 4);
            m_requests.append(incoming->bytes);

            open->path = pathOf(incoming->bytes);
            open->counted = true;
            m_requestTimes[open->path] << now();
            m_openOnArrival[open->path] = m_openPerHost[open->host];
            m_peakPerHost[open->host] = std::max(m_peakPerHost[open->host], ++m_openPerHost[open->host]);
            m_peakPerPath[open->path] = std::max(m_peakPerPath[open->path], ++m_openPerPath[open->path]);
            m_peakTotal = std::max(m_peakTotal, ++m_openTotal);

            const Reply reply = m_script(incoming->bytes);
            const auto delay = m_answerDelayFor.find(open->path);
            const int delayMs = delay == m_answerDelayFor.end() ? m_answerDelayMs : delay->second;
            if (delayMs <= 0) {
                answer(socket, reply, 0, open);
                return;
            }
            QTimer::singleShot(delayMs, socket, [this, socket, reply, open] { answer(socket, reply, 0, open); });
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, open] {
            countOut(*open);
            ++m_closed;
            socket->deleteLater();
        });
    }
}

void TestHttpServer::countOut(Open &open)
{
    if (!open.counted)
        return;
    open.counted = false;
    --m_openPerHost[open.host];
    --m_openPerPath[open.path];
    --m_openTotal;
}

void TestHttpServer::answer(QTcpSocket *socket, const Reply &reply, int index, const std::shared_ptr<Open> &open)
{
    QPointer<QTcpSocket> guarded(socket);
    if (index == reply.pieces.size()) {
        if (reply.closeAtEnd) {
            if (reply.pieces.isEmpty())
                countOut(*open);
            socket->disconnectFromHost();
        }
        return;
    }
    const Reply::Piece &piece = reply.pieces[index];
    auto send = [this, guarded, reply, index, open] {
        if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
            return;
        const Reply::Piece &current = reply.pieces[index];
        if (current.when && !current.when()) {
            Reply rest = reply;
            rest.pieces[index].delayMs = 5;
            answer(guarded, rest, index, open);
            return;
        }
        if (index == reply.pieces.size() - 1 && open->counted) {
            countOut(*open);
            ++m_answered;
            m_answerTimes[open->path] << now();
        }
        guarded->write(current.bytes);
        guarded->flush();
        answer(guarded, reply, index + 1, open);
    };
    if (piece.delayMs > 0)
        QTimer::singleShot(piece.delayMs, this, send);
    else
        send();
}
