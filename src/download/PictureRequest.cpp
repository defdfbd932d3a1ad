#include "PictureRequest.h"

namespace {

const QByteArray AcceptText = QByteArrayLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
const QByteArray AgentText = QByteArrayLiteral("Mozilla/3.0 (compatible)");

QByteArray basicCredentials(const QByteArray &user, const QByteArray &password)
{
    return "Basic " + (user + ':' + password).toBase64();
}

} // namespace

std::optional<CurlMultiDriver::Request> PictureRequest::build(const PictureUrl &u, const FetchProxy &proxy,
                                                              bool digestLogin)
{
    // The path and query go out byte for byte as the address has them;
    // libcurl only learns where to connect.
    CurlMultiDriver::Request request;
    const QByteArray origin = u.origin();
    request.url = origin + '/';
    const QByteArray path = PictureUrl::wireSafe(u.path);
    // A plain proxy gets the whole address; through a tunnel (https) the
    // server gets the path as it would directly.
    const bool plainProxy = !proxy.server.isEmpty() && u.scheme == "http";
    request.target = plainProxy ? origin + path : path;
    request.headers = {
        "Accept: " + AcceptText,
        "User-Agent: " + AgentText,
        "Host: " + u.host,
        QByteArrayLiteral("Pragma: no-cache"),
    };
    if (u.hasUser && !digestLogin)
        request.headers += "Authorization: " + basicCredentials(u.user, u.password);
    if (digestLogin) {
        // libcurl computes the Digest answer over the address's path, not
        // over the request line: hand it the path where libcurl keeps it as
        // written (plain ASCII), so that the two agree.
        bool plain = !plainProxy;
        for (char c : path)
            plain = plain && c > ' ' && c < 0x7F;
        if (plain)
            request.url = origin + path;
        request.digestLogin = true;
        request.user = u.user;
        request.password = u.password;
    }
    if (!proxy.server.isEmpty()) {
        const QByteArray port = proxy.port.toUtf8();
        if (!PictureUrl::isValidPort(port))
            return std::nullopt;
        request.proxyHost = proxy.server.toUtf8();
        request.proxyPort = port.toInt();
        if (!proxy.user.isEmpty()) {
            request.proxyHeaders +=
                "Proxy-Authorization: " + basicCredentials(proxy.user.toUtf8(), proxy.password.toUtf8());
        }
    }
    return request;
}
