#include "CurlResultMapping.h"

#include <curl/curl.h>

namespace CurlResultMapping {

CurlMultiDriver::Result fromCode(int code, const Facts &facts)
{
    using Kind = CurlMultiDriver::Result::Kind;
    CurlMultiDriver::Result r;
    r.message = facts.message.trimmed();
    r.systemError = facts.systemError;
    switch (CURLcode(code)) {
    case CURLE_OK:
        r.kind = Kind::Ok;
        r.message.clear();
        break;
    case CURLE_WRITE_ERROR:
        r.kind = facts.stoppedByHandler ? Kind::Stopped : Kind::Failed;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        r.kind = Kind::ResolveFailed;
        break;
    case CURLE_COULDNT_CONNECT:
        r.kind = Kind::ConnectFailed;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        r.kind = facts.connected ? Kind::Stalled : Kind::ConnectTimedOut;
        break;
    case CURLE_URL_MALFORMAT:
        r.kind = Kind::InvalidRequest;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        r.kind = Kind::TlsFailed;
        r.certificateRejected = true;
        if (!facts.peerSha256.isEmpty()) {
            r.certificateSha256 = facts.peerSha256;
            r.certificateReasons = facts.peerReasons;
            if (r.certificateReasons.isEmpty()) // libcurl's own check refused it after the program's
                r.certificateReasons.add(CertificateProblem::Other);
        }
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        r.kind = Kind::TlsFailed;
        break;
    case CURLE_OUT_OF_MEMORY:
        // libcurl refuses a header line longer than its limit this way.
        r.kind = facts.bodyStarted ? Kind::Failed : Kind::HeaderTooLarge;
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        r.kind = !facts.bodyStarted && r.message.contains(QLatin1String("response headers"), Qt::CaseInsensitive)
                     ? Kind::HeaderTooLarge
                     : Kind::NetworkError;
        break;
    default:
        r.kind = Kind::Failed;
        break;
    }
    return r;
}

} // namespace CurlResultMapping
