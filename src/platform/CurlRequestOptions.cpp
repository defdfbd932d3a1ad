#include "CurlRequestOptions.h"

#include "TlsPeerCheck.h"

#include <QUrl>

#include <curl/curl.h>

namespace {

curl_slist *toList(const QList<QByteArray> &lines)
{
    curl_slist *list = nullptr;
    for (const QByteArray &line : lines)
        list = curl_slist_append(list, line.constData());
    return list;
}

int sslContextTrampoline(CURL *, void *sslContext, void *check)
{
    static_cast<TlsPeerCheck *>(check)->install(sslContext);
    return CURLE_OK;
}

} // namespace

CurlRequestOptions::CurlRequestOptions() = default;

CurlRequestOptions::~CurlRequestOptions()
{
    curl_slist_free_all(m_headers);
    curl_slist_free_all(m_proxyHeaders);
}

void CurlRequestOptions::apply(void *easy, const CurlMultiDriver::Request &request)
{
    // An empty entry removes the line libcurl would add itself; a "Host:"
    // entry first lets the real Host line go out where the caller lists it.
    QList<QByteArray> headers{QByteArrayLiteral("Host:")};
    headers += request.headers;
    headers += QByteArrayLiteral("Proxy-Connection:");
    QList<QByteArray> proxyHeaders = request.proxyHeaders;
    proxyHeaders += QByteArrayLiteral("Proxy-Connection:");
    m_headers = toList(headers);
    m_proxyHeaders = toList(proxyHeaders);

    auto *e = static_cast<CURL *>(easy);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_URL, request.url.constData());
    if (!request.target.isEmpty())
        curl_easy_setopt(e, CURLOPT_REQUEST_TARGET, request.target.constData()); // copied by libcurl
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // The body runs until the server closes, whatever length it announced.
    curl_easy_setopt(e, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_HEADEROPT, long(CURLHEADER_SEPARATE));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headers);
    curl_easy_setopt(e, CURLOPT_PROXYHEADER, m_proxyHeaders);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.extraCaFile.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, request.extraCaFile.constData()); // the folder of the system's stays
    if (request.url.startsWith("https:")) {
        const QByteArray host = QUrl(QString::fromUtf8(request.url)).host().toUtf8();
        m_tlsCheck = std::make_unique<TlsPeerCheck>(host, request.pinnedCertificateSha256);
        if (curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &sslContextTrampoline) == CURLE_OK) {
            curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, m_tlsCheck.get());
            // The check above holds the name too; for a pinned certificate the
            // pin stands in for it.
            if (!request.pinnedCertificateSha256.isEmpty())
                curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
        }
        // A resumed session skips the certificate check, and a pin the user
        // has removed since must not live on in one.
        curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }
    if (request.digestLogin) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, long(CURLAUTH_DIGEST));
        curl_easy_setopt(e, CURLOPT_USERNAME, request.user.constData()); // copied by libcurl
        curl_easy_setopt(e, CURLOPT_PASSWORD, request.password.constData());
    }
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    // The settings decide about proxies, never the environment.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    if (request.proxyHost.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    } else {
        QByteArray host = request.proxyHost;
        if (host.contains(':') && !host.startsWith('['))
            host = '[' + host + ']';
        const QByteArray proxy = "http://" + host;
        curl_easy_setopt(e, CURLOPT_PROXY, proxy.constData()); // copied by libcurl
        curl_easy_setopt(e, CURLOPT_PROXYPORT, long(request.proxyPort));
    }
}
