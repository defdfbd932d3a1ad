#include "TlsPeerCheck.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <utility>

TlsPeerCheck::TlsPeerCheck(QByteArray host, QByteArray pinnedSha256)
    : m_host(std::move(host)), m_pinnedSha256(std::move(pinnedSha256))
{
}

void TlsPeerCheck::install(void *sslContext)
{
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX *>(sslContext), &TlsPeerCheck::verify, this);
}

int TlsPeerCheck::verify(X509_STORE_CTX *context, void *self)
{
    auto *check = static_cast<TlsPeerCheck *>(self);
    X509 *leaf = X509_STORE_CTX_get0_cert(context);
    if (!leaf) {
        check->m_problem = CertificateProblem::Other;
        return 0;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(leaf, EVP_sha256(), digest, &length) != 1) {
        check->m_problem = CertificateProblem::Other;
        return 0;
    }
    check->m_peerSha256 = QByteArray(reinterpret_cast<const char *>(digest), int(length));
    if (!check->m_pinnedSha256.isEmpty() && check->m_peerSha256 == check->m_pinnedSha256) {
        // The user has seen this very certificate and trusted it for this
        // address: its issuer, dates and names no longer matter.
        X509_STORE_CTX_set_error(context, X509_V_OK);
        check->m_problem = CertificateProblem::None;
        return 1;
    }
    // The name is checked here, with the chain, so that a wrong name is
    // reported like every other reason (libcurl checks it again afterwards).
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(context);
    if (X509_VERIFY_PARAM_set1_ip_asc(param, check->m_host.constData()) != 1)
        X509_VERIFY_PARAM_set1_host(param, check->m_host.constData(), size_t(check->m_host.size()));
    const int ok = X509_verify_cert(context);
    check->m_problem =
        ok == 1 ? CertificateProblem::None : CertificateProblems::fromVerifyResult(X509_STORE_CTX_get_error(context));
    return ok == 1 ? 1 : 0;
}
