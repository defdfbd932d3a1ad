#include "FetchFailure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using Kind = FetchFailure::Kind;
using Result = CurlMultiDriver::Result;

Result result(Result::Kind kind, int systemError = 0, const QString &message = {}, bool rejected = false)
{
    Result r;
    r.kind = kind;
    r.systemError = systemError;
    r.message = message;
    r.certificateRejected = rejected;
    return r;
}

TEST(FetchFailure, transferEndsMapToKindAndText)
{
    const QString why = QStringLiteral("libcurl says why");
    const struct
    {
        Result result;
        Kind kind;
        QString text;
        QString status;
    } cases[] = {
        {result(Result::Kind::Ok), Kind::None, QString(), QString()},
        {result(Result::Kind::Stopped), Kind::None, QString(), QString()},
        {result(Result::Kind::ResolveFailed), Kind::Unreachable, QStringLiteral("can't resolve hostname to IP address"),
         QStringLiteral("Can't resolve hostname to IP address")},
        {result(Result::Kind::ConnectFailed, ECONNREFUSED), Kind::Unreachable,
         QStringLiteral("Connection refused (Error #10061)"), QStringLiteral("Connection refused")},
        {result(Result::Kind::ConnectFailed, 0, why), Kind::Unreachable, why, why},
        {result(Result::Kind::NetworkError, ECONNRESET), Kind::Unreachable,
         QStringLiteral("Connection reset by peer (Error #10054)"),
         QStringLiteral("Connection reset by peer (Error #10054)")},
        {result(Result::Kind::NetworkError, 0, why), Kind::Unreachable, why, why},
        {result(Result::Kind::ConnectTimedOut), Kind::TimedOut, QStringLiteral("Connection timed out (Error #10060)"),
         QStringLiteral("Connection timed out (Error #10060)")},
        {result(Result::Kind::InvalidRequest), Kind::Unreachable,
         QStringLiteral("can't connect: Invalid argument (Error #10022)"),
         QStringLiteral("can't connect: Invalid argument (Error #10022)")},
        {result(Result::Kind::HeaderTooLarge), Kind::BadResponse,
         QStringLiteral("The header of the server's reply is too large"),
         QStringLiteral("The header of the server's reply is too large")},
        {result(Result::Kind::Stalled), Kind::TimedOut, QStringLiteral("No data from the server for 1500 ms"),
         QStringLiteral("No data from the server for 1500 ms")},
        {result(Result::Kind::TlsFailed, 0, why, true), Kind::Tls,
         QStringLiteral("Server certificate not accepted: ") + why,
         QStringLiteral("Server certificate not accepted: ") + why},
        {result(Result::Kind::TlsFailed, 0, why, false), Kind::Tls, QStringLiteral("Secure connection failed: ") + why,
         QStringLiteral("Secure connection failed: ") + why},
        {result(Result::Kind::Failed, 0, why), Kind::BadResponse, why, why},
        {result(Result::Kind::Failed), Kind::BadResponse, QStringLiteral("Invalid response from server"),
         QStringLiteral("Invalid response from server")},
    };
    for (const auto &c : cases) {
        const FetchFailure failure = FetchFailure::ofTransfer(c.result, 1500);
        EXPECT_EQ(failure.kind, c.kind) << int(c.result.kind);
        EXPECT_EQ(failure.text, c.text) << int(c.result.kind);
        EXPECT_EQ(FetchFailure::statusTextFor(failure.text), c.status) << int(c.result.kind);
    }
}

TEST(FetchFailure, addressesThatCannotBeTried)
{
    EXPECT_EQ(FetchFailure::ofAddress(PictureUrl::Flaw::None).kind, Kind::None);
    const FetchFailure malformed = FetchFailure::ofAddress(PictureUrl::Flaw::Malformed);
    EXPECT_EQ(malformed.kind, Kind::Unreachable);
    EXPECT_EQ(malformed.text, QStringLiteral("can't connect: Invalid argument (Error #10022)"));
    const FetchFailure scheme = FetchFailure::ofAddress(PictureUrl::Flaw::UnsupportedScheme);
    EXPECT_EQ(scheme.kind, Kind::Unreachable);
    EXPECT_EQ(scheme.text, QStringLiteral("can't connect: Protocol not supported (Error #10043)"));
}

TEST(FetchFailure, textsTheDownloadFindsItself)
{
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {FetchFailure::tooLargeText(qint64(64) * 1024 * 1024), QStringLiteral("Picture larger than 64 MB")},
        {FetchFailure::tooLargeText(1000), QStringLiteral("Picture larger than 1000 bytes")},
        {FetchFailure::noDataText(1000), QStringLiteral("No data from the server for 1 second")},
        {FetchFailure::noDataText(30'000), QStringLiteral("No data from the server for 30 seconds")},
        {FetchFailure::tooManyRedirectsText(20), QStringLiteral("Too many redirects (more than 20)")},
        {FetchFailure::statusTextFor(FetchFailure::abortedText()), QStringLiteral("Connection aborted")},
        {FetchFailure::statusTextFor(QStringLiteral("Not Found")), QStringLiteral("File not found")},
        {FetchFailure::statusTextFor(QStringLiteral("not found")), QStringLiteral("not found")},
        {FetchFailure::socketErrorText(ENOENT), QStringLiteral("No such file or directory (Error #%1)").arg(ENOENT)},
        {FetchFailure::printable(QStringLiteral("Bad\x1b[31m \x07Gate\u0085way\u00e9")),
         QStringLiteral("Bad[31m Gateway\u00e9")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, c.expected);
}

} // namespace
