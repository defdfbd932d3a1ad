#pragma once

#include "CurlMultiDriver.h"

#include <QtGlobal>

#include <memory>

class TlsPeerCheck;
struct curl_slist;

// The options of one libcurl easy handle, made from a request: an HTTP/1.0
// GET with exactly the caller's header lines, no redirects, the proxy the
// settings name (never the environment's) and the check of the server's
// certificate. libcurl keeps pointing into the header lists and calls the
// check during the handshake, so both live here, as long as the handle.
class CurlRequestOptions final
{
    Q_DISABLE_COPY_MOVE(CurlRequestOptions)

public:
    CurlRequestOptions();
    ~CurlRequestOptions();

    // Sets the request's options on `easy` (a CURL handle), apart from the
    // callbacks and the error buffer, which belong to the driver.
    void apply(void *easy, const CurlMultiDriver::Request &request);

    // The check of an https handshake; null for plain http.
    const TlsPeerCheck *tlsCheck() const { return m_tlsCheck.get(); }

private:
    curl_slist *m_headers = nullptr;
    curl_slist *m_proxyHeaders = nullptr;
    std::unique_ptr<TlsPeerCheck> m_tlsCheck;
};
