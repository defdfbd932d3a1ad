#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

// A picture server for wall tests on 127.0.0.x: it counts the requests open at
// once per host (the address the client connected to), per path and in all,
// notes when each connection came (on the test's monotonic clock) and answers
// each request after a pause with what answer() gives for its path.
class WallServer : public QObject
{
public:
    using Answer = std::function<QByteArray(const QByteArray &path, int number)>;

    WallServer(Answer answer, int pauseMs) : m_answer(std::move(answer)), m_pauseMs(pauseMs)
    {
        m_clock.start();
        m_server.listen(QHostAddress::AnyIPv4);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                accept(s);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString url(int host, const QString &path) const
    {
        return QStringLiteral("http://127.0.0.%1:%2%3").arg(host).arg(port()).arg(path);
    }
    qint64 now() const { return m_clock.elapsed(); }

    std::map<QString, int> peakPerHost;
    std::map<QByteArray, int> peakPerPath;
    std::map<QByteArray, QList<qint64>> requestTimes; // when each request of a path came
    std::map<QByteArray, QList<qint64>> answerTimes;  // when each answer of a path went
    std::map<QByteArray, int> openOnArrival;          // requests open on its host as a path's last one came
    std::map<QByteArray, int> pauseFor;               // paths answered after another pause than the server's
    int peakTotal = 0;
    int served = 0;
    int requests = 0;

    static QByteArray picture(const QByteArray &body)
    {
        return "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body;
    }

private:
    void accept(QTcpSocket *socket)
    {
        const QString host = socket->localAddress().toString();
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, host, buffer] {
            *buffer += socket->readAll();
            if (!buffer->contains("\r\n\r\n") || buffer->startsWith("#"))
                return;
            const QByteArray path = buffer->mid(4, buffer->indexOf(' ', 4) - 4);
            buffer->prepend("#"); // counted once
            ++requests;
            requestTimes[path] << now();
            const int number = int(requestTimes[path].size());
            openOnArrival[path] = m_open[host];
            peakPerHost[host] = std::max(peakPerHost[host], ++m_open[host]);
            peakPerPath[path] = std::max(peakPerPath[path], ++m_openPaths[path]);
            peakTotal = std::max(peakTotal, ++m_total);
            const auto pause = pauseFor.find(path);
            QTimer::singleShot(pause == pauseFor.end() ? m_pauseMs : pause->second, socket,
                               [this, socket, host, path, number] {
                                   // Counted out before the answer goes, so the client's next
                                   // request cannot be counted while this one still is.
                                   --m_open[host];
                                   --m_openPaths[path];
                                   --m_total;
                                   ++served;
                                   answerTimes[path] << now();
                                   socket->write(m_answer(path, number));
                                   socket->disconnectFromHost();
                               });
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    Answer m_answer;
    int m_pauseMs;
    QElapsedTimer m_clock;
    QTcpServer m_server;
    std::map<QString, int> m_open;
    std::map<QByteArray, int> m_openPaths;
    int m_total = 0;
};
