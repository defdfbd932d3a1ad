#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

// The loopback HTTP server of the tests: it records each request's raw bytes
// (up to the empty line) and answers with whatever the test scripts, byte for
// byte, in pieces with pauses, then closes the connection or keeps it open
// and silent. Also serves as a fake proxy, since it records what it is sent.
//
// For the limits of many downloads at once it also counts what is open: a
// request is open from the end of its head until the last piece of its answer
// goes (counted out just before it is written, so the client's next request
// cannot be counted while this one still is) or its connection ends. It keeps
// the peaks per host (the local address the client connected to: on Linux
// every 127.0.0.x reaches the loopback, so listenOnLoopbackHosts() gives a
// test as many hosts as it needs), per path and in all, and when each
// request came and each answer went, on one monotonic clock.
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
        // A JPEG picture with its type and length.
        static Reply picture(const QByteArray &jpeg);
    };
    using Script = std::function<Reply(const QByteArray &request)>;

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // From now on connections are TLS with this certificate and key; call
    // before listen().
    void useTls(const QSslConfiguration &configuration);
    bool listen(const QHostAddress &address = QHostAddress::LocalHost);
    // Listens for every 127.0.0.x (other addresses are turned away); url()
    // names 127.0.0.1, urlOn() the others.
    bool listenOnLoopbackHosts();
    // A server that goes away and comes back: stop() closes the listening
    // socket (connections are refused; those open go on), resume() listens
    // again at the same address and port.
    void stop();
    bool resume();
    quint16 port() const;
    // "http://127.0.0.1:<port>" + path ("https" with TLS, the bracketed form
    // for IPv6).
    QString url(const QString &path = QString()) const;
    // "http://127.0.0.<host>:<port>" + path, after listenOnLoopbackHosts().
    QString urlOn(int host, const QString &path) const;

    void setScript(Script script) { m_script = std::move(script); }
    void setReply(const Reply &reply);
    // Every answer, or the answers of one path, start this long after their
    // request came (before the reply's own pauses).
    void setAnswerDelay(int ms) { m_answerDelayMs = ms; }
    void setAnswerDelay(const QByteArray &path, int ms) { m_answerDelayFor[path] = ms; }

    // The path of a request line: "GET /cam.jpg HTTP/1.1" gives "/cam.jpg".
    static QByteArray pathOf(const QByteArray &request);

    QList<QByteArray> requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }
    // Connections that have ended, closed by either side: once a test's
    // connection has ended, nothing more can arrive on it.
    int closedCount() const { return m_closed; }
    // When each connection was accepted, in milliseconds of a monotonic clock:
    // intervals measured here do not depend on when a busy test notices them.
    QList<qint64> acceptTimes() const { return m_acceptTimes; }
    qint64 now() const { return m_clock.elapsed(); }

    // Requests open at once, at most: per host, per path and in all.
    std::map<QString, int> peakPerHost() const { return m_peakPerHost; }
    std::map<QByteArray, int> peakPerPath() const { return m_peakPerPath; }
    int peakTotal() const { return m_peakTotal; }
    // When each request of a path came, when each answer went (its last piece).
    QList<qint64> requestTimes(const QByteArray &path) const { return valueOr(m_requestTimes, path); }
    QList<qint64> answerTimes(const QByteArray &path) const { return valueOr(m_answerTimes, path); }
    std::map<QByteArray, QList<qint64>> requestTimesPerPath() const { return m_requestTimes; }
    std::map<QByteArray, QList<qint64>> answerTimesPerPath() const { return m_answerTimes; }
    // Requests open on its host as the path's last request came.
    int openOnArrival(const QByteArray &path) const { return valueOr(m_openOnArrival, path); }
    int requestCount() const { return int(m_requests.size()); }
    // Answers sent whole.
    int answeredCount() const { return m_answered; }

private:
    struct Open;

    void onNewConnection();
    void answer(QTcpSocket *socket, const Reply &reply, int index, const std::shared_ptr<Open> &open);
    void countOut(Open &open);
    template <class Map> static typename Map::mapped_type valueOr(const Map &map, const typename Map::key_type &key)
    {
        const auto it = map.find(key);
        return it == map.end() ? typename Map::mapped_type() : it->second;
    }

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
    bool m_loopbackHosts = false;
    int m_answerDelayMs = 0;
    std::map<QByteArray, int> m_answerDelayFor;
    std::map<QString, int> m_openPerHost, m_peakPerHost;
    std::map<QByteArray, int> m_openPerPath, m_peakPerPath;
    int m_openTotal = 0;
    int m_peakTotal = 0;
    std::map<QByteArray, QList<qint64>> m_requestTimes, m_answerTimes;
    std::map<QByteArray, int> m_openOnArrival;
    int m_answered = 0;
};
