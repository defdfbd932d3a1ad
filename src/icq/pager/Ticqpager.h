#pragma once

#include "CurlMultiDriver.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

// The client of the ICQ web pager, a web service that takes one message per
// HTTP GET whose query carries the sender, subject, text and recipient. The
// caller fills the five texts and calls Send, which returns at once; the
// outcome arrives with finished once the pager has answered, failed or run
// out of time, and stays readable in Sent.
class Ticqpager final : public QObject, private CurlMultiDriver::Handler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Ticqpager)

public:
    // The service that used to answer at this host has been shut down; the
    // host stays configurable so the client can be pointed at another pager.
    static constexpr char DefaultHost[] = "wwp.icq.com";
    // When set, the environment variable of this name gives the host that
    // every new pager starts with (tests and trials against a local server).
    static constexpr char HostVariable[] = "GLIMMERSCOPE_PAGER_HOST";
    static constexpr int DefaultTimeoutMs = 5000;
    // More than any pager's answer; a server that keeps talking is cut off.
    static constexpr qsizetype MaxReplySize = 1 << 20;

    explicit Ticqpager(QObject *owner = nullptr);
    ~Ticqpager() override;

    // The texts are kept exactly as assigned.
    QString From() const { return m_from; }
    void setFrom(const QString &value) { m_from = value; }
    QString Fromemail() const { return m_fromemail; }
    void setFromemail(const QString &value) { m_fromemail = value; }
    QString Subject() const { return m_subject; }
    void setSubject(const QString &value) { m_subject = value; }
    QString Body() const { return m_body; }
    void setBody(const QString &value) { m_body = value; }
    QString ToICQnumber() const { return m_toICQnumber; }
    void setToICQnumber(const QString &value) { m_toICQnumber = value; }

    // host[:port] of the pager.
    QString Host() const { return m_host; }
    void setHost(const QString &value) { m_host = value; }
    // How long a send waits for the connection and for the whole reply.
    int timeout() const { return m_timeoutMs; }
    void setTimeout(int ms) { m_timeoutMs = ms; }

    // Whether the last send's message went out: the pager answered with an
    // HTTP success, complete (all of an announced length, and no more than
    // MaxReplySize). False before the first send has finished and while one
    // runs.
    bool Sent() const { return m_sent; }
    // The text of the last reply, as the reading rule took it.
    QByteArray replyText() const { return m_replyText; }

    // The request address for the current texts, each one percent-encoded as
    // UTF-8 so that "&", "#", "%", spaces and line breaks reach the pager as
    // part of the text.
    QByteArray requestUrl() const;

    // Starts sending one message built from the current texts and returns.
    // Raises no error: every failure ends with finished(false). Ignored while
    // a send runs, so one press is one message.
    void Send();
    bool isSending() const { return m_sending; }

Q_SIGNALS:
    // The send has ended, never from within Send; `sent` is Sent().
    void finished(bool sent);

private:
    bool onHeaderLine(const QByteArray &line) override;
    bool onBodyData(const char *data, qsizetype size) override;
    void onFinished(const CurlMultiDriver::Result &result) override;
    void resetReply();
    void complete();

    QString m_from;
    QString m_fromemail;
    QString m_subject;
    QString m_body;
    QString m_toICQnumber;
    QString m_host = QString::fromLatin1(DefaultHost);
    int m_timeoutMs = DefaultTimeoutMs;
    bool m_sent = false;
    QByteArray m_replyText;

    // The exchange in progress.
    QPointer<CurlMultiDriver> m_driver;
    CurlMultiDriver::TransferId m_transfer = 0;
    QTimer m_deadline;
    bool m_sending = false;
    bool m_statusLineSeen = false;
    bool m_headersDone = false;
    bool m_replyComplete = false;
    bool m_badReply = false;
    int m_statusCode = 0;
    qint64 m_contentLength = -1;
    QByteArray m_reply;
};
