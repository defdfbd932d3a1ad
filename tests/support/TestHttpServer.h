#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

// A loopback HTTP server for tests: it records each request's raw bytes (up to
// the empty line) and answers with whatever the test scripts, byte for byte,
// in pieces with pauses, then closes the connection or keeps it open and
// silent. Also serves as a fake proxy, since it records what it is sent.
class TestHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TestHttpServer)

public:
    struct Reply
    {
        struct Piece
        {
            int delayMs = 0; // pause before the piece is sent
            QByteArray bytes;
            // When set, the piece waits (after the pause) until this holds, so
            // a test can send the next piece once the client has seen the last
            // one instead of guessing how long that takes on a busy machine.
            std::function<bool()> when;
        };
        QList<Piece> pieces;
        bool closeAtEnd = true; // false: the connection stays open and silent

        Reply &then(QByteArray bytes, int delayMs = 0);
        Reply &thenWhen(std::function<bool()> condition, QByteArray bytes);

        // A complete answer: status line, the header lines given, an empty
        // line and the body, sent in one piece and closed.
        static Reply http(int code, const QByteArray &reason, const QList<QByteArray> &headers = {},
                          const QByteArray &body = {});
        // Accepts and never says anything.
        static Reply silence();
    };
    using Script = std::function<Reply(const QByteArray &request)>;

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // From now on connections are TLS with this certificate and key; call
    // before listen().
    void useTls(const QSslConfiguration &configuration);
    bool listen(const QHostAddress &address = QHostAddress::LocalHost);
    // A server that goes away and comes back: stop() closes the listening
    // socket (connections are refused; those open go on), resume() listens
    // again at the same address and port.
    void stop();
    bool resume();
    quint16 port() const;
    // "http://127.0.0.1:<port>" + path ("https" with TLS, the bracketed form
    // for IPv6).
    QString url(const QString &path = QString()) const;

    void setScript(Script script) { m_script = std::move(script); }
    void setReply(const Reply &reply);

    QList<QByteArray> requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }
    // Connections that have ended, closed by either side: once a test's
    // connection has ended, nothing more can arrive on it.
    int closedCount() const { return m_closed; }
    // When each connection was accepted, in milliseconds of a monotonic clock:
    // intervals measured here do not depend on when a busy test notices them.
    QList<qint64> acceptTimes() const { return m_acceptTimes; }

private:
    void onNewConnection();
    void answer(QTcpSocket *socket, const Reply &reply, int index);

    QTcpServer *m_server = nullptr;
    QHostAddress m_address; // where listen() put the server, kept while it is stopped
    quint16 m_port = 0;
    Script m_script;
    QList<QByteArray> m_requests;
    int m_connections = 0;
    int m_closed = 0;
    QElapsedTimer m_clock; // started with the server
    QList<qint64> m_acceptTimes;
    bool m_tls = false;
};
