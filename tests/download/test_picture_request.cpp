#include "PictureRequest.h"

#include <gtest/gtest.h>

namespace {

QByteArray basic(const QByteArray &userAndPassword)
{
    return "Basic " + userAndPassword.toBase64();
}

FetchProxy proxy(const QString &server, const QString &port, const QString &user = {}, const QString &password = {})
{
    return FetchProxy{true, server, port, user, password};
}

TEST(PictureRequest, headersTargetAndLoginForEachWay)
{
    const QByteArray accept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
    const QByteArray agent = "User-Agent: Mozilla/3.0 (compatible)";
    const struct
    {
        const char *url;
        FetchProxy proxy;
        bool digest;
        QByteArray connectUrl, target;
        QList<QByteArray> headers, proxyHeaders;
        QByteArray proxyHost;
        int proxyPort;
    } cases[] = {
        {"http://Cam:8080/a b.jpg?x=1",
         {},
         false,
         "http://Cam:8080/",
         "/a b.jpg?x=1",
         {accept, agent, "Host: Cam", "Pragma: no-cache"},
         {},
         "",
         80},
        {"http://joe:s%40cret@cam/p.jpg",
         {},
         false,
         "http://cam/",
         "/p.jpg",
         {accept, agent, "Host: cam", "Pragma: no-cache", "Authorization: " + basic("joe:s@cret")},
         {},
         "",
         80},
        // Digest: no Basic line first, and libcurl is told the plain path.
        {"http://joe:pw@cam/p.jpg?x=1",
         {},
         true,
         "http://cam/p.jpg?x=1",
         "/p.jpg?x=1",
         {accept, agent, "Host: cam", "Pragma: no-cache"},
         {},
         "",
         80},
        {"http://joe:pw@cam/a b.jpg",
         {},
         true,
         "http://cam/",
         "/a b.jpg",
         {accept, agent, "Host: cam", "Pragma: no-cache"},
         {},
         "",
         80},
        {"http://cam/a.jpg\r\nX: 1",
         {},
         false,
         "http://cam/",
         "/a.jpg%0D%0AX: 1",
         {accept, agent, "Host: cam", "Pragma: no-cache"},
         {},
         "",
         80},
        // A plain proxy gets the whole address, a tunnel only the path; the
        // Host line names no port, as it always has.
        {"http://cam:81/p.jpg",
         proxy(QStringLiteral("proxy.lan"), QStringLiteral("3128"), QStringLiteral("ann"), QStringLiteral("pw")),
         false,
         "http://cam:81/",
         "http://cam:81/p.jpg",
         {accept, agent, "Host: cam", "Pragma: no-cache"},
         {"Proxy-Authorization: " + basic("ann:pw")},
         "proxy.lan",
         3128},
        {"https://[::1]/p.jpg",
         proxy(QStringLiteral("proxy.lan"), QStringLiteral("8080")),
         false,
         "https://[::1]/",
         "/p.jpg",
         {accept, agent, "Host: [::1]", "Pragma: no-cache"},
         {},
         "proxy.lan",
         8080},
        {"http://joe:pw@cam/p.jpg",
         proxy(QStringLiteral("proxy.lan"), QStringLiteral("8080")),
         true,
         "http://cam/",
         "http://cam/p.jpg",
         {accept, agent, "Host: cam", "Pragma: no-cache"},
         {},
         "proxy.lan",
         8080},
    };
    for (const auto &c : cases) {
        const std::optional<CurlMultiDriver::Request> request =
            PictureRequest::build(PictureUrl::split(QString::fromUtf8(c.url)), c.proxy, c.digest);
        ASSERT_TRUE(request) << c.url;
        EXPECT_EQ(request->url, c.connectUrl) << c.url;
        EXPECT_EQ(request->target, c.target) << c.url;
        EXPECT_EQ(request->headers, c.headers) << c.url;
        EXPECT_EQ(request->proxyHeaders, c.proxyHeaders) << c.url;
        EXPECT_EQ(request->proxyHost, c.proxyHost) << c.url;
        EXPECT_EQ(request->proxyPort, c.proxyPort) << c.url;
        EXPECT_EQ(request->digestLogin, c.digest) << c.url;
        EXPECT_EQ(request->user, c.digest ? QByteArray("joe") : QByteArray()) << c.url;
    }
}

TEST(PictureRequest, aProxyPortThatIsNoPortSendsNothing)
{
    const PictureUrl url = PictureUrl::split(QStringLiteral("http://cam/p.jpg"));
    for (const QString &port : {QString(), QStringLiteral("0"), QStringLiteral("65536"), QStringLiteral("80a")})
        EXPECT_FALSE(PictureRequest::build(url, proxy(QStringLiteral("proxy.lan"), port), false)) << port.toStdString();
    // Without a proxy server its port does not matter.
    EXPECT_TRUE(PictureRequest::build(url, proxy(QString(), QStringLiteral("x")), false));
}

} // namespace
