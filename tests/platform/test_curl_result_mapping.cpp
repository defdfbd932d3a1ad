#include "CurlResultMapping.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

namespace {

using Kind = CurlMultiDriver::Result::Kind;

// What the transfer had seen when libcurl gave up.
enum Seen { Nothing = 0, Connected = 1, Body = 2, HandlerStop = 4 };

CurlResultMapping::Facts facts(int seen, const char *message = "")
{
    CurlResultMapping::Facts f;
    f.message = QString::fromLatin1(message);
    f.connected = seen & Connected;
    f.bodyStarted = seen & Body;
    f.stoppedByHandler = seen & HandlerStop;
    return f;
}

TEST(CurlResultMapping, eachCodeEndsInTheKindTheCallerActsOn)
{
    const struct
    {
        CURLcode code;
        int seen;
        const char *message;
        Kind kind;
    } cases[] = {
        {CURLE_OK, Connected | Body, "", Kind::Ok},
        {CURLE_WRITE_ERROR, Connected | Body | HandlerStop, "Failure writing output", Kind::Stopped},
        {CURLE_WRITE_ERROR, Connected | Body, "Failure writing output", Kind::Failed},
        {CURLE_COULDNT_RESOLVE_HOST, Nothing, "Could not resolve host", Kind::ResolveFailed},
        {CURLE_COULDNT_RESOLVE_PROXY, Nothing, "Could not resolve proxy", Kind::ResolveFailed},
        {CURLE_COULDNT_CONNECT, Nothing, "Connection refused", Kind::ConnectFailed},
        {CURLE_OPERATION_TIMEDOUT, Nothing, "Connection timed out", Kind::ConnectTimedOut},
        {CURLE_OPERATION_TIMEDOUT, Connected, "Operation timed out", Kind::Stalled},
        {CURLE_URL_MALFORMAT, Nothing, "URL rejected", Kind::InvalidRequest},
        {CURLE_SSL_CONNECT_ERROR, Nothing, "handshake failure", Kind::TlsFailed},
        {CURLE_SSL_CACERT_BADFILE, Nothing, "error setting certificate file", Kind::TlsFailed},
        // libcurl refuses an overlong header line as if memory ran out.
        {CURLE_OUT_OF_MEMORY, Connected, "", Kind::HeaderTooLarge},
        {CURLE_OUT_OF_MEMORY, Connected | Body, "", Kind::Failed},
        {CURLE_RECV_ERROR, Connected, "Too large response headers: 307210 > 307200", Kind::HeaderTooLarge},
        {CURLE_RECV_ERROR, Connected | Body, "Too large response headers", Kind::NetworkError},
        {CURLE_RECV_ERROR, Connected, "Connection reset by peer", Kind::NetworkError},
        {CURLE_SEND_ERROR, Connected, "Broken pipe", Kind::NetworkError},
        {CURLE_GOT_NOTHING, Connected, "Empty reply from server", Kind::Failed},
    };
    for (const auto &c : cases) {
        const CurlMultiDriver::Result r = CurlResultMapping::fromCode(c.code, facts(c.seen, c.message));
        EXPECT_EQ(r.kind, c.kind) << c.code << " " << c.message;
        EXPECT_FALSE(r.certificateRejected) << c.code;
    }
}

TEST(CurlResultMapping, theMessageIsLibcurlsTrimmedAndNoneForSuccess)
{
    CurlResultMapping::Facts f = facts(Connected, "  Connection reset by peer\n");
    f.systemError = 104;
    const CurlMultiDriver::Result failed = CurlResultMapping::fromCode(CURLE_RECV_ERROR, f);
    EXPECT_EQ(failed.message, QStringLiteral("Connection reset by peer"));
    EXPECT_EQ(failed.systemError, 104);
    EXPECT_TRUE(CurlResultMapping::fromCode(CURLE_OK, facts(Connected, "No error")).message.isEmpty());
}

TEST(CurlResultMapping, aRejectedCertificateNamesItselfWhenTheHandshakeGotToIt)
{
    const struct
    {
        CURLcode code;
        QByteArray peer;
        CertificateProblem seen;
        CertificateProblem reported;
    } cases[] = {
        {CURLE_PEER_FAILED_VERIFICATION, "digest", CertificateProblem::SelfSigned, CertificateProblem::SelfSigned},
        {CURLE_SSL_ISSUER_ERROR, "digest", CertificateProblem::UnknownIssuer, CertificateProblem::UnknownIssuer},
        // Refused by libcurl's own check after the program's had passed it.
        {CURLE_PEER_FAILED_VERIFICATION, "digest", CertificateProblem::None, CertificateProblem::Other},
        {CURLE_SSL_PINNEDPUBKEYNOTMATCH, "", CertificateProblem::Expired, CertificateProblem::None},
        {CURLE_SSL_INVALIDCERTSTATUS, "", CertificateProblem::None, CertificateProblem::None},
    };
    for (const auto &c : cases) {
        CurlResultMapping::Facts f = facts(Connected);
        f.peerSha256 = c.peer;
        f.peerReasons.add(c.seen);
        const CurlMultiDriver::Result r = CurlResultMapping::fromCode(c.code, f);
        EXPECT_EQ(r.kind, Kind::TlsFailed) << c.code;
        EXPECT_TRUE(r.certificateRejected) << c.code;
        EXPECT_EQ(r.certificateSha256, c.peer) << c.code;
        EXPECT_EQ(r.certificateReasons.mostSerious(), c.reported) << c.code;
    }
}

} // namespace
