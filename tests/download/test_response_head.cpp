#include "ResponseHead.h"

#include <gtest/gtest.h>

namespace {

TEST(ResponseHead, statusLinesGiveTheirCodeAndReasonAsWritten)
{
    const struct
    {
        QByteArray line;
        bool read;
        int code;
        const char *reason;
    } cases[] = {
        {"HTTP/1.1 200 OK", true, 200, "OK"},
        {"HTTP/1.0 404 Not Found", true, 404, "Not Found"},
        {"HTTP/1.1 503", true, 503, ""},
        {"HTTP/1.1 401  Who are you?", true, 401, " Who are you?"},
        {"HTTP/1.1 302 Gefunden \xe4", true, 302, "Gefunden \xc3\xa4"}, // Latin-1 on the wire
        {"HTTP/2 200 OK", false},
        {"HTTP/1.1 20 OK", false},
        {"HTTP/1.1 2x0 OK", false},
        {"ICY 200 OK", false},
        {"", false},
    };
    for (const auto &c : cases) {
        ResponseHead head;
        EXPECT_EQ(head.readStatusLine(c.line), c.read) << c.line.toStdString();
        EXPECT_EQ(head.statusLineSeen, c.read) << c.line.toStdString();
        if (!c.read)
            continue;
        EXPECT_EQ(head.statusCode, c.code) << c.line.toStdString();
        EXPECT_EQ(head.reason, QString::fromUtf8(c.reason)) << c.line.toStdString();
    }
}

TEST(ResponseHead, lineEndsComeOff)
{
    EXPECT_EQ(ResponseHead::withoutLineEnd("HTTP/1.1 200 OK\r\n"), "HTTP/1.1 200 OK");
    EXPECT_EQ(ResponseHead::withoutLineEnd("Location: /a\n\r\n"), "Location: /a");
    EXPECT_EQ(ResponseHead::withoutLineEnd("\r\n"), "");
}

TEST(ResponseHead, fieldsThatDecideTheNextStep)
{
    ResponseHead head;
    for (const QByteArray &line : {
             QByteArrayLiteral("content-length:  1234 "),
             QByteArrayLiteral("LOCATION:\t /next.jpg "),
             QByteArrayLiteral("Retry-After: 120"),
             QByteArrayLiteral("Content-Type: multipart/x-mixed-replace; boundary=frame"),
             QByteArrayLiteral("WWW-Authenticate: Basic realm=\"cam\""),
             QByteArrayLiteral("X-Other: Location: /not-this"),
             QByteArrayLiteral(": no name"),
             QByteArrayLiteral("no colon at all"),
         })
        head.readField(line);
    EXPECT_EQ(head.contentLength, 1234);
    EXPECT_EQ(head.location, "/next.jpg");
    EXPECT_EQ(head.retryAfter, "120");
    EXPECT_EQ(head.contentType, "multipart/x-mixed-replace; boundary=frame");
    EXPECT_FALSE(head.digestOffered);

    // A later Digest challenge counts; a later Basic one does not take it back.
    head.readField("WWW-Authenticate: Digest realm=\"cam\", nonce=\"n\"");
    head.readField("WWW-Authenticate: Basic realm=\"cam\"");
    EXPECT_TRUE(head.digestOffered);

    // A length that is no length leaves the one read before.
    for (const QByteArray &line : {QByteArrayLiteral("Content-Length: -5"), QByteArrayLiteral("Content-Length: 12ab"),
                                   QByteArrayLiteral("Content-Length:")})
        head.readField(line);
    EXPECT_EQ(head.contentLength, 1234);
}

} // namespace
