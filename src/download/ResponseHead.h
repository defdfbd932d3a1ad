#pragma once

#include <QByteArray>
#include <QString>

// The head of a server's reply as far as a picture download needs it: the
// status line and the few header fields that decide what happens next. The
// lines come one at a time without their line end; the download decides
// which of them to forget when a reply is followed by another (an interim
// "100 Continue", the answer to a login challenge).
struct ResponseHead
{
    bool statusLineSeen = false;
    int statusCode = 0;
    QString reason; // as written; may be empty
    qint64 contentLength = -1;
    QByteArray location;
    QByteArray retryAfter; // as sent
    QByteArray contentType;
    bool digestOffered = false; // a WWW-Authenticate field offers Digest

    // A line as it came with its CR LF (or either) taken off.
    static QByteArray withoutLineEnd(const QByteArray &raw);
    // False when the line is no HTTP/1.0 or HTTP/1.1 status line with a
    // three-digit code; nothing is taken then.
    bool readStatusLine(const QByteArray &line);
    // A "Name: value" line; names the download does not use and lines
    // without a name are passed over.
    void readField(const QByteArray &line);
};
