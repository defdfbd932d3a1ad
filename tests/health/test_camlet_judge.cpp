#include "CamletJudge.h"

#include <QTimeZone>

#include <gtest/gtest.h>

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using CamletHealth::Status;
using Kind = PictureFetch::FailureKind;

const QDateTime Now = QDateTime(QDate(2026, 12, 13), QTime(10, 0), QTimeZone::utc());
const QByteArray Hash = QByteArrayLiteral("ab12");

CamletJudge::Observation picture(QByteArray hash = Hash)
{
    CamletJudge::Observation seen;
    seen.fetched = true;
    seen.statusCode = 200;
    seen.reason = QStringLiteral("OK");
    seen.bytes = 5120;
    seen.decoded = true;
    seen.size = QSize(640, 480);
    seen.hash = std::move(hash);
    return seen;
}

CamletJudge::Observation failed(Kind kind, const char *text, int code = 0, const char *reason = "")
{
    CamletJudge::Observation seen;
    seen.failure = kind;
    seen.failureText = QString::fromUtf8(text);
    seen.statusCode = code;
    seen.reason = QString::fromUtf8(reason);
    return seen;
}

TEST(CamletJudge, everyAnswerGetsItsStatusAndDetail)
{
    auto html = picture({});
    html.decoded = false;
    html.decodeError = QStringLiteral("Not a JPEG file: starts with 0x3c 0x68");
    auto empty = picture({});
    empty.bytes = 0;
    empty.decoded = false;
    auto noContent = picture({});
    noContent.statusCode = 304;
    noContent.reason = QStringLiteral("Not Modified");
    auto slow = failed(Kind::Aborted, "No picture within 60 seconds");
    slow.ranOutOfTime = true;

    const std::optional<CamletHealth::Baseline> fresh = CamletHealth::Baseline{Hash, Now.addSecs(-59 * 60)};
    const std::optional<CamletHealth::Baseline> old = CamletHealth::Baseline{Hash, Now.addSecs(-61 * 60)};
    const std::optional<CamletHealth::Baseline> otherPicture = CamletHealth::Baseline{"ffff", Now.addDays(-3)};

    const struct
    {
        const char *what;
        CamletJudge::Observation seen;
        std::optional<CamletHealth::Baseline> baseline;
        Status status;
        QString detail;
    } cases[] = {
        {"a picture", picture(), std::nullopt, Status::Ok, QStringLiteral("640 x 480, 5120 bytes")},
        {"same bytes within the hour", picture(), fresh, Status::Ok, QStringLiteral("640 x 480, 5120 bytes")},
        {"same bytes for over an hour", picture(), old, Status::Unchanged,
         QStringLiteral("Same picture since 2026-12-13 08:59 UTC")},
        {"another picture than before", picture(), otherPicture, Status::Ok, QStringLiteral("640 x 480, 5120 bytes")},
        {"an HTML page", html, old, Status::NotJpeg, QStringLiteral("Not a JPEG file: starts with 0x3c 0x68")},
        {"an empty body", empty, std::nullopt, Status::NotJpeg, QStringLiteral("Empty reply")},
        {"a final 304", noContent, std::nullopt, Status::HttpError, QStringLiteral("304 Not Modified")},
        {"404", failed(Kind::HttpStatus, "Not Found", 404, "Not Found"), std::nullopt, Status::HttpError,
         QStringLiteral("404 Not Found")},
        {"500 without reason", failed(Kind::HttpStatus, "", 500), std::nullopt, Status::HttpError,
         QStringLiteral("500")},
        {"garbage for an answer", failed(Kind::BadResponse, "Invalid response from server"), std::nullopt,
         Status::HttpError, QStringLiteral("Invalid response from server")},
        {"refused", failed(Kind::Unreachable, "Connection refused"), std::nullopt, Status::Unreachable,
         QStringLiteral("Connection refused")},
        {"unknown name", failed(Kind::Unreachable, "Can't resolve hostname to IP address"), std::nullopt,
         Status::Unreachable, QStringLiteral("Can't resolve hostname to IP address")},
        {"silent server", failed(Kind::TimedOut, "No data from the server for 30 seconds"), std::nullopt,
         Status::Timeout, QStringLiteral("No data from the server for 30 seconds")},
        {"too slow in all", slow, std::nullopt, Status::Timeout, QStringLiteral("No picture within 60 seconds")},
        {"bad certificate", failed(Kind::Tls, "Server certificate not accepted: x"), std::nullopt, Status::TlsError,
         QStringLiteral("Server certificate not accepted: x")},
        {"too large", failed(Kind::TooLarge, "Picture larger than 64 MB"), std::nullopt, Status::TooLarge,
         QStringLiteral("Picture larger than 64 MB")},
    };
    for (const auto &c : cases) {
        const auto verdict = CamletJudge::judge(c.seen, c.baseline, Now);
        EXPECT_EQ(CamletHealth::word(verdict.status), CamletHealth::word(c.status)) << c.what;
        EXPECT_EQ(verdict.detail, c.detail) << c.what;
    }
}

TEST(CamletJudge, onlyFailuresAreTriedAgain)
{
    for (Status s : {Status::Ok, Status::Unchanged})
        EXPECT_FALSE(CamletJudge::worthRetrying(s)) << qPrintable(CamletHealth::word(s));
    for (Status s :
         {Status::NotJpeg, Status::HttpError, Status::Unreachable, Status::Timeout, Status::TlsError, Status::TooLarge})
        EXPECT_TRUE(CamletJudge::worthRetrying(s)) << qPrintable(CamletHealth::word(s));
}

TEST(CamletJudge, aHostThatAsksForAPauseGetsIt)
{
    constexpr qint64 Longest = CamletJudge::LongestPauseAskedSeconds * 1000;
    static_assert(Longest == 31622400000);
    const struct
    {
        int code;
        const char *retryAfter;
        std::optional<qint64> pauseMs;
    } cases[] = {
        {429, "3", 3000},
        {503, " 120 ", 120000},
        {429, "Sun, 13 Dec 2026 10:00:30 GMT", 30000},
        {429, "Sun, 13 Dec 2026 09:00:00 GMT", 0}, // a date gone by: no pause, but a new try
        {429, "", std::nullopt},
        {429, "soon", std::nullopt},
        {429, "-5", std::nullopt},
        // numbers whose milliseconds pass 64 bits: the longest pause, never a wrapped one
        {429, "99999999999999999999", Longest},
        {503, "9223372036854775807", Longest},
        {429, "9223372036854776", Longest},
        {429, "31622400", Longest},
        {429, "31622399", Longest - 1000},
        {429, "Fri, 31 Dec 9999 23:59:59 GMT", Longest},
        {404, "3", std::nullopt},
        {500, "3", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CamletJudge::pauseAskedMs(c.code, c.retryAfter, Now), c.pauseMs) << c.code << " " << c.retryAfter;
}

TEST(CamletHealthWords, everyStatusHasAWordThatReadsBack)
{
    QStringList seen;
    for (Status s : {Status::Ok, Status::NotJpeg, Status::HttpError, Status::Unreachable, Status::Timeout,
                     Status::TlsError, Status::TooLarge, Status::Unchanged}) {
        const QString w = CamletHealth::word(s);
        EXPECT_FALSE(seen.contains(w));
        seen << w;
        EXPECT_EQ(CamletHealth::fromWord(w), s);
    }
    EXPECT_EQ(seen.join(u' '),
              QStringLiteral("ok not-jpeg http-error unreachable timeout tls-error too-large unchanged"));
    EXPECT_FALSE(CamletHealth::fromWord(QStringLiteral("OK")));
}

} // namespace
