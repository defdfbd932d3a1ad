#pragma once

#include "CertificateProblem.h"

#include <QByteArray>

struct x509_store_ctx_st; // OpenSSL's X509_STORE_CTX

// The check of a server's certificate in one TLS handshake, put in the place of
// OpenSSL's own: the usual chain and name check, except that a certificate the
// user has pinned for the address is accepted as it is. Either way it keeps
// what the user must see to decide about a certificate that failed: its
// SHA-256 fingerprint and why it failed.
class TlsPeerCheck final
{
public:
    // host: as connected to (no brackets around an IPv6 literal).
    // pinnedSha256: the SHA-256 digest of the one certificate accepted beyond
    // the usual check; empty for none.
    TlsPeerCheck(QByteArray host, QByteArray pinnedSha256);

    // Puts the check on an OpenSSL SSL_CTX (libcurl's CURLOPT_SSL_CTX_FUNCTION).
    // The check must outlive every handshake made with the context.
    void install(void *sslContext);

    // The certificate the server presented, once a handshake has checked one.
    QByteArray peerSha256() const { return m_peerSha256; }
    CertificateProblem problem() const { return m_problem; }

private:
    static int verify(x509_store_ctx_st *context, void *self);

    QByteArray m_host;
    QByteArray m_pinnedSha256;
    QByteArray m_peerSha256;
    CertificateProblem m_problem = CertificateProblem::None;
};
