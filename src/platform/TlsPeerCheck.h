#pragma once

#include "CertificateReasons.h"

#include <QByteArray>

struct x509_store_ctx_st; // OpenSSL's X509_STORE_CTX

// The check of a server's certificate in one TLS handshake, put in the place of
// OpenSSL's own: the usual chain and name check, except that a certificate the
// user has pinned for the address is accepted as it is, as long as it was
// issued for the address's name. Either way it keeps what the user must see to
// decide about a certificate that failed: its SHA-256 fingerprint and every
// reason it failed.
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
    // Why it was rejected; empty when it was accepted.
    const CertificateReasons &reasons() const { return m_reasons; }

private:
    static int verify(x509_store_ctx_st *context, void *self);
    static int noteFailure(int ok, x509_store_ctx_st *context);

    QByteArray m_host;
    QByteArray m_pinnedSha256;
    QByteArray m_peerSha256;
    CertificateReasons m_reasons;
    int m_firstError = 0; // the verification result that stands for the reasons
};
