#include "TlsPeerCheck.h"

#include <QHostAddress>

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <utility>

namespace {

// OpenSSL's per-certificate callback carries no argument of its own, and the
// store context's first slot is libssl's: the check being run is found here.
// A handshake runs the whole chain check on one thread, inside verify().
thread_local TlsPeerCheck *runningCheck = nullptr;

QDate dateOf(const ASN1_TIME *time)
{
    std::tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    return QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

QString textOf(const ASN1_STRING *text)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(text)), ASN1_STRING_length(text));
}

// The DNS names and addresses of the subject alternative names, else the
// common name, as libcurl matches them.
QStringList namesOf(X509 *certificate)
{
    QStringList names;
    auto *alternatives =
        static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    if (alternatives) {
        const int count = OPENSSL_sk_num(reinterpret_cast<const OPENSSL_STACK *>(alternatives));
        for (int i = 0; i < count; ++i) {
            const auto *name = static_cast<const GENERAL_NAME *>(
                OPENSSL_sk_value(reinterpret_cast<const OPENSSL_STACK *>(alternatives), i));
            if (name->type == GEN_DNS) {
                names << textOf(name->d.dNSName);
            } else if (name->type == GEN_IPADD) {
                const ASN1_OCTET_STRING *bytes = name->d.iPAddress;
                const auto *data = ASN1_STRING_get0_data(bytes);
                QHostAddress address;
                if (ASN1_STRING_length(bytes) == 4)
                    address.setAddress(quint32(data[0]) << 24 | quint32(data[1]) << 16 | quint32(data[2]) << 8 |
                                       quint32(data[3]));
                else if (ASN1_STRING_length(bytes) == 16)
                    address.setAddress(data);
                if (!address.isNull())
                    names << address.toString();
            }
        }
        GENERAL_NAMES_free(alternatives);
    }
    if (names.isEmpty()) {
        char common[256] = {};
        if (X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, common, sizeof common) > 0)
            names << QString::fromUtf8(common);
    }
    return names;
}

} // namespace

TlsPeerCheck::TlsPeerCheck(QByteArray host, QByteArray pinnedSha256)
    : m_host(std::move(host)), m_pinnedSha256(std::move(pinnedSha256))
{
}

void TlsPeerCheck::install(void *sslContext)
{
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX *>(sslContext), &TlsPeerCheck::verify, this);
}

int TlsPeerCheck::noteFailure(int ok, X509_STORE_CTX *context)
{
    TlsPeerCheck *check = runningCheck;
    if (ok == 1 || !check)
        return ok;
    const int error = X509_STORE_CTX_get_error(context);
    if (check->m_reasons.isEmpty())
        check->m_firstError = error;
    check->m_reasons.addVerifyResult(error);
    X509 *certificate = X509_STORE_CTX_get_current_cert(context);
    if (certificate && error == X509_V_ERR_CERT_HAS_EXPIRED) {
        const QDate end = dateOf(X509_get0_notAfter(certificate));
        if (!check->m_reasons.expiredOn.isValid() || (end.isValid() && end < check->m_reasons.expiredOn))
            check->m_reasons.expiredOn = end;
    } else if (certificate && error == X509_V_ERR_CERT_NOT_YET_VALID) {
        const QDate start = dateOf(X509_get0_notBefore(certificate));
        if (!check->m_reasons.validFrom.isValid() || (start.isValid() && start > check->m_reasons.validFrom))
            check->m_reasons.validFrom = start;
    }
    // Go on: the rest of the chain and the name are checked too, so the user
    // hears every reason. The verdict is verify()'s.
    return 1;
}

int TlsPeerCheck::verify(X509_STORE_CTX *context, void *self)
{
    auto *check = static_cast<TlsPeerCheck *>(self);
    check->m_reasons = {};
    check->m_firstError = X509_V_OK;
    X509 *leaf = X509_STORE_CTX_get0_cert(context);
    if (!leaf) {
        check->m_reasons.add(CertificateProblem::Other);
        return 0;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(leaf, EVP_sha256(), digest, &length) != 1) {
        check->m_reasons.add(CertificateProblem::Other);
        return 0;
    }
    check->m_peerSha256 = QByteArray(reinterpret_cast<const char *>(digest), int(length));
    // The name is checked here, with the chain, so that a wrong name is
    // reported like every other reason (libcurl checks it again afterwards).
    // An address is matched against the certificate's addresses only, as
    // libcurl matches it.
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(context);
    if (X509_VERIFY_PARAM_set1_ip_asc(param, check->m_host.constData()) != 1)
        X509_VERIFY_PARAM_set1_host(param, check->m_host.constData(), size_t(check->m_host.size()));
    X509_STORE_CTX_set_verify_cb(context, &TlsPeerCheck::noteFailure);
    runningCheck = check;
    const int verified = X509_verify_cert(context);
    runningCheck = nullptr;
    if (verified != 1 && check->m_reasons.isEmpty()) {
        check->m_firstError = X509_STORE_CTX_get_error(context);
        check->m_reasons.add(CertificateProblem::Other);
    }
    if (check->m_reasons.has(CertificateProblem::WrongName)) {
        check->m_reasons.issuedFor = namesOf(leaf);
        check->m_reasons.connectedTo = QString::fromUtf8(check->m_host);
    }
    if (check->m_reasons.isEmpty())
        return 1;
    if (!check->m_pinnedSha256.isEmpty() && check->m_peerSha256 == check->m_pinnedSha256 &&
        !check->m_reasons.has(CertificateProblem::WrongName)) {
        // The user has seen this very certificate and trusted it for this
        // address: its issuer and dates no longer matter. Its name still
        // does: a pin never makes one server's certificate good for another.
        X509_STORE_CTX_set_error(context, X509_V_OK);
        check->m_reasons = {};
        return 1;
    }
    X509_STORE_CTX_set_error(context, check->m_firstError == X509_V_OK ? X509_V_ERR_UNSPECIFIED : check->m_firstError);
    return 0;
}
