// The OpenSSL functions of the certificate check (TlsPeerCheck), loaded from
// the libraries at their first call instead of at start, as libcurl is: they
// run only inside a TLS handshake of libcurl's, which has loaded OpenSSL by
// then, so a run that never opens an https address maps neither library.
// Each function has OpenSSL's own name and signature; the program does not
// link the libraries.
#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "LoadedLibrary.h"

namespace {

// libcurl depends on both: by the time a handshake calls in, they are loaded.
void *cryptoLibrary()
{
    static void *const library = LoadedLibrary::open("libcrypto.so.3");
    return library;
}

void *sslLibrary()
{
    static void *const library = LoadedLibrary::open("libssl.so.3");
    return library;
}

} // namespace

#define GLIM_CRYPTO_REAL(name)                                                                                         \
    static const auto real = LoadedLibrary::resolve<decltype(&::name)>(cryptoLibrary(), #name)
#define GLIM_SSL_REAL(name) static const auto real = LoadedLibrary::resolve<decltype(&::name)>(sslLibrary(), #name)

extern "C" {

void SSL_CTX_set_cert_verify_callback(SSL_CTX *context, int (*callback)(X509_STORE_CTX *, void *), void *argument)
{
    GLIM_SSL_REAL(SSL_CTX_set_cert_verify_callback);
    real(context, callback, argument);
}

X509 *X509_STORE_CTX_get0_cert(const X509_STORE_CTX *context)
{
    GLIM_CRYPTO_REAL(X509_STORE_CTX_get0_cert);
    return real(context);
}

X509_VERIFY_PARAM *X509_STORE_CTX_get0_param(const X509_STORE_CTX *context)
{
    GLIM_CRYPTO_REAL(X509_STORE_CTX_get0_param);
    return real(context);
}

int X509_STORE_CTX_get_error(const X509_STORE_CTX *context)
{
    GLIM_CRYPTO_REAL(X509_STORE_CTX_get_error);
    return real(context);
}

void X509_STORE_CTX_set_error(X509_STORE_CTX *context, int error)
{
    GLIM_CRYPTO_REAL(X509_STORE_CTX_set_error);
    real(context, error);
}

int X509_VERIFY_PARAM_set1_host(X509_VERIFY_PARAM *param, const char *name, size_t length)
{
    GLIM_CRYPTO_REAL(X509_VERIFY_PARAM_set1_host);
    return real(param, name, length);
}

int X509_VERIFY_PARAM_set1_ip_asc(X509_VERIFY_PARAM *param, const char *address)
{
    GLIM_CRYPTO_REAL(X509_VERIFY_PARAM_set1_ip_asc);
    return real(param, address);
}

int X509_digest(const X509 *certificate, const EVP_MD *type, unsigned char *digest, unsigned int *length)
{
    GLIM_CRYPTO_REAL(X509_digest);
    return real(certificate, type, digest, length);
}

int X509_verify_cert(X509_STORE_CTX *context)
{
    GLIM_CRYPTO_REAL(X509_verify_cert);
    return real(context);
}

const EVP_MD *EVP_sha256(void)
{
    GLIM_CRYPTO_REAL(EVP_sha256);
    return real();
}

void X509_STORE_CTX_set_verify_cb(X509_STORE_CTX *context, X509_STORE_CTX_verify_cb callback)
{
    GLIM_CRYPTO_REAL(X509_STORE_CTX_set_verify_cb);
    real(context, callback);
}

X509 *X509_STORE_CTX_get_current_cert(const X509_STORE_CTX *context)
{
    GLIM_CRYPTO_REAL(X509_STORE_CTX_get_current_cert);
    return real(context);
}

const ASN1_TIME *X509_get0_notBefore(const X509 *certificate)
{
    GLIM_CRYPTO_REAL(X509_get0_notBefore);
    return real(certificate);
}

const ASN1_TIME *X509_get0_notAfter(const X509 *certificate)
{
    GLIM_CRYPTO_REAL(X509_get0_notAfter);
    return real(certificate);
}

int ASN1_TIME_to_tm(const ASN1_TIME *time, struct tm *parts)
{
    GLIM_CRYPTO_REAL(ASN1_TIME_to_tm);
    return real(time, parts);
}

void *X509_get_ext_d2i(const X509 *certificate, int nid, int *critical, int *index)
{
    GLIM_CRYPTO_REAL(X509_get_ext_d2i);
    return real(certificate, nid, critical, index);
}

int OPENSSL_sk_num(const OPENSSL_STACK *stack)
{
    GLIM_CRYPTO_REAL(OPENSSL_sk_num);
    return real(stack);
}

void *OPENSSL_sk_value(const OPENSSL_STACK *stack, int index)
{
    GLIM_CRYPTO_REAL(OPENSSL_sk_value);
    return real(stack, index);
}

void GENERAL_NAMES_free(GENERAL_NAMES *names)
{
    GLIM_CRYPTO_REAL(GENERAL_NAMES_free);
    real(names);
}

const unsigned char *ASN1_STRING_get0_data(const ASN1_STRING *text)
{
    GLIM_CRYPTO_REAL(ASN1_STRING_get0_data);
    return real(text);
}

int ASN1_STRING_length(const ASN1_STRING *text)
{
    GLIM_CRYPTO_REAL(ASN1_STRING_length);
    return real(text);
}

X509_NAME *X509_get_subject_name(const X509 *certificate)
{
    GLIM_CRYPTO_REAL(X509_get_subject_name);
    return real(certificate);
}

int X509_NAME_get_text_by_NID(const X509_NAME *name, int nid, char *buffer, int length)
{
    GLIM_CRYPTO_REAL(X509_NAME_get_text_by_NID);
    return real(name, nid, buffer, length);
}

} // extern "C"
