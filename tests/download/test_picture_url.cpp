#include "PictureUrl.h"

#include <gtest/gtest.h>

namespace {

using Flaw = PictureUrl::Flaw;

TEST(PictureUrl, addressesSplitAsWritten)
{
    const struct
    {
        const char *url;
        Flaw flaw;
        const char *scheme, *user, *password, *host, *port, *path;
        int portNumber;
    } cases[] = {
        {"http://cam.example/p.jpg", Flaw::None, "http", "", "", "cam.example", "", "/p.jpg", 80},
        {"HTTPS://Cam.Example", Flaw::None, "https", "", "", "Cam.Example", "", "/", 443},
        {"http://cam:8080?x=1#top", Flaw::None, "http", "", "", "cam", "8080", "/?x=1", 8080},
        {"http://joe:s%40cret@cam:81/a b/../c.jpg?q=%20x", Flaw::None, "http", "joe", "s@cret", "cam", "81",
         "/a b/../c.jpg?q=%20x", 81},
        {"http://joe@cam/", Flaw::None, "http", "joe", "", "cam", "", "/", 80},
        {"http://a@b@cam/", Flaw::None, "http", "a@b", "", "cam", "", "/", 80},
        {"http://[::1]:8000/p", Flaw::None, "http", "", "", "[::1]", "8000", "/p", 8000},
        {"https://[fe80::1]/p#frag", Flaw::None, "https", "", "", "[fe80::1]", "", "/p", 443},
        {"http://cam:65535/", Flaw::None, "http", "", "", "cam", "65535", "/", 65535},
        {"cam.example/p.jpg", Flaw::Malformed},
        {"://cam/", Flaw::Malformed},
        {"ftp://cam/p.jpg", Flaw::UnsupportedScheme},
        {"file:///etc/passwd", Flaw::UnsupportedScheme},
        {"http:///p.jpg", Flaw::Malformed},
        {"http://joe:pw@/p.jpg", Flaw::Malformed},
        {"http://[::1/p", Flaw::Malformed},
        {"http://[::1]x/p", Flaw::Malformed},
        {"http://[]/p", Flaw::Malformed},
        {"http://cam:0/", Flaw::Malformed},
        {"http://cam:65536/", Flaw::Malformed},
        {"http://cam:080808/", Flaw::Malformed},
        {"http://cam:8o/", Flaw::Malformed},
        {"http://cam:-1/", Flaw::Malformed},
    };
    for (const auto &c : cases) {
        const PictureUrl u = PictureUrl::split(QString::fromUtf8(c.url));
        EXPECT_EQ(u.flaw, c.flaw) << c.url;
        if (c.flaw != Flaw::None || u.flaw != Flaw::None)
            continue;
        EXPECT_EQ(u.scheme, c.scheme) << c.url;
        EXPECT_EQ(u.user, c.user) << c.url;
        EXPECT_EQ(u.hasUser, *c.user != '\0') << c.url;
        EXPECT_EQ(u.password, c.password) << c.url;
        EXPECT_EQ(u.host, c.host) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
        EXPECT_EQ(u.path, c.path) << c.url;
        EXPECT_EQ(u.portNumber(), c.portNumber) << c.url;
    }
}

TEST(PictureUrl, originLeavesTheCredentialsOut)
{
    EXPECT_EQ(PictureUrl::split(QStringLiteral("http://joe:pw@cam:81/p")).origin(), "http://cam:81");
    EXPECT_EQ(PictureUrl::split(QStringLiteral("HTTPS://joe@[::1]/p")).origin(), "https://[::1]");
}

TEST(PictureUrl, locationsResolveAgainstTheAddressAsWritten)
{
    const QString base = QStringLiteral("http://joe:pw@cam:81/dir/sub/p.jpg?x=1");
    const struct
    {
        const char *location;
        const char *resolved;
    } cases[] = {
        {"http://other/q.jpg", "http://other/q.jpg"},
        {" https://other:8443/q ", "https://other:8443/q"},
        {"//other/q.jpg", "http://other/q.jpg"},
        {"/top.jpg", "http://joe:pw@cam:81/top.jpg"},
        {"?y=2", "http://joe:pw@cam:81/dir/sub/p.jpg?y=2"},
        {"q.jpg", "http://joe:pw@cam:81/dir/sub/q.jpg"},
        {"../q.jpg", "http://joe:pw@cam:81/dir/sub/../q.jpg"},
        {"next/q.jpg?a=http://x", "http://joe:pw@cam:81/dir/sub/next/q.jpg?a=http://x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PictureUrl::resolveLocation(base, c.location), QString::fromUtf8(c.resolved)) << c.location;
}

TEST(PictureUrl, onlyBytesThatBreakTheRequestAreEncoded)
{
    const struct
    {
        QByteArray target;
        QByteArray wire;
    } cases[] = {
        {"/my cams/now.jpg?size=big one", "/my cams/now.jpg?size=big one"},
        {"/a/%41%zz/../b.jpg", "/a/%41%zz/../b.jpg"},
        {"/k\xc3\xa4mera.jpg", "/k\xc3\xa4mera.jpg"},
        {"/a.jpg\r\nX-Injected: 1", "/a.jpg%0D%0AX-Injected: 1"},
        {QByteArray("/a\0b", 4), "/a%00b"},
        {"/tab\there", "/tab\there"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PictureUrl::wireSafe(c.target), c.wire) << c.target.toStdString();
}

} // namespace
