#pragma once

#include "CurlMultiDriver.h"
#include "FetchProxy.h"
#include "PictureUrl.h"

#include <optional>

// The request a picture download sends for an address: its header lines in
// the order the program has always sent them, the target byte for byte as
// the address has it, the login and the proxy. Pure: timeouts, trusted
// certificates and the transfer itself are the download's.
struct PictureRequest
{
    // url must be usable; proxy.server empty means a direct connection, and
    // proxy.use is not looked at. digestLogin: the host is known to want
    // Digest, so no Basic credentials go out first. None when the proxy's
    // port is no port.
    static std::optional<CurlMultiDriver::Request> build(const PictureUrl &url, const FetchProxy &proxy,
                                                         bool digestLogin);
};
