// How a download asks: the request's exact bytes, the address as written,
// an IPv6 host and https.
#include "PictureFetchFixture.h"

namespace {

TEST_F(PictureFetchTest, requestCarriesExactlyTheProgramsHeaderLines)
{
    const QByteArray port = QByteArray::number(server.port());
    const struct
    {
        QByteArray url;
        QByteArray expected;
    } cases[] = {
        {"http://127.0.0.1:" + port, requestFor("/", "127.0.0.1")},
        {"http://127.0.0.1:" + port + "/cams/../pic.jpg?size=big#top",
         requestFor("/cams/../pic.jpg?size=big", "127.0.0.1")},
        {"HTTP://localhost:" + port + "/a.jpg", requestFor("/a.jpg", "localhost")},
        {"http://joe:s%40cret@127.0.0.1:" + port + "/p.jpg",
         requestFor("/p.jpg", "127.0.0.1", "Authorization: Basic " + QByteArray("joe:s@cret").toBase64() + "\r\n")},
        {"http://joe@127.0.0.1:" + port + "/p.jpg",
         requestFor("/p.jpg", "127.0.0.1", "Authorization: Basic " + QByteArray("joe:").toBase64() + "\r\n")},
    };
    for (const auto &c : cases) {
        const qsizetype before = server.requests().size();
        const Observer seen = run(QString::fromLatin1(c.url));
        EXPECT_TRUE(seen.success) << c.url.toStdString() << ": " << seen.failure.toStdString();
        ASSERT_EQ(server.requests().size(), before + 1) << c.url.toStdString();
        EXPECT_EQ(server.requests().last().toStdString(), c.expected.toStdString());
    }
}

TEST_F(PictureFetchTest, pathAndQueryGoOutAsWritten)
{
    const QString origin = server.url();
    const struct
    {
        QString url;
        QByteArray target;
    } cases[] = {
        {origin + QStringLiteral("/my cams/now.jpg?size=big one"), "/my cams/now.jpg?size=big one"},
        {origin + QString::fromUtf8("/k\xc3\xa4mera/\xc3\xa9t\xc3\xa9.jpg?ort=M\xc3\xbcnchen"),
         "/k\xc3\xa4mera/\xc3\xa9t\xc3\xa9.jpg?ort=M\xc3\xbcnchen"},
        {origin + QStringLiteral("/a/%41%zz/../b.jpg?q=%20x"), "/a/%41%zz/../b.jpg?q=%20x"},
        {origin + QStringLiteral("/a.jpg\r\nX-Injected: 1"), "/a.jpg%0D%0AX-Injected: 1"},
    };
    for (const auto &c : cases) {
        auto fetch = makeFetch();
        Observer seen;
        seen.watch(*fetch);
        fetch->start(c.url, path(QStringLiteral("pic.jpg")));
        ASSERT_TRUE(waitFor([&] { return seen.ended; }));
        EXPECT_TRUE(seen.success) << seen.failure.toStdString();
        ASSERT_FALSE(server.requests().isEmpty());
        EXPECT_EQ(server.requests().last().toStdString(), requestFor(c.target, "127.0.0.1").toStdString());
    }

    // Through a proxy the whole address goes out the same way.
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.listen());
    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port());
    const Observer viaProxy = run(origin + QStringLiteral("/my cams/now.jpg?size=big one"));
    EXPECT_TRUE(viaProxy.success) << viaProxy.failure.toStdString();
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests().first().toStdString(),
              requestFor(origin.toLatin1() + "/my cams/now.jpg?size=big one", "127.0.0.1").toStdString());
}

TEST_F(PictureFetchTest, ipv6LiteralHostWorks)
{
    TestHttpServer v6;
    if (!v6.listen(QHostAddress::LocalHostIPv6))
        GTEST_SKIP() << "no IPv6 loopback here";
    v6.setReply(TestHttpServer::Reply::http(200, "OK", {}, "six"));
    const Observer seen = run(v6.url(QStringLiteral("/pic.jpg")));
    EXPECT_TRUE(seen.success) << seen.failure.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray("six"));
    ASSERT_EQ(v6.requests().size(), 1);
    EXPECT_EQ(v6.requests().first(), requestFor("/pic.jpg", "[::1]"));
}

TEST_F(PictureFetchTest, httpsWorksAndChecksTheCertificate)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed; no test certificate can be made";
    QString certPath;
    const QSslConfiguration tls = makeTlsConfiguration(dir.path(), &certPath);
    ASSERT_FALSE(tls.localCertificate().isNull());

    TestHttpServer secure;
    secure.useTls(tls);
    ASSERT_TRUE(secure.listen());
    secure.setReply(TestHttpServer::Reply::http(200, "OK", {}, "secret picture"));

    const Observer untrusted = run(secure.url(QStringLiteral("/pic.jpg")));
    EXPECT_FALSE(untrusted.success);
    EXPECT_TRUE(untrusted.failure.startsWith(QLatin1String("Server certificate not accepted: ")))
        << untrusted.failure.toStdString();
    EXPECT_EQ(untrusted.lastStatus(), untrusted.failure);
    EXPECT_TRUE(secure.requests().isEmpty());

    const Observer trusted = run(secure.url(QStringLiteral("/pic.jpg")),
                                 [&](PictureFetch &f) { f.setExtraCertificateAuthorities(certPath); });
    EXPECT_TRUE(trusted.success) << trusted.failure.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray("secret picture"));
    ASSERT_EQ(secure.requests().size(), 1);
    EXPECT_EQ(secure.requests().first(), requestFor("/pic.jpg", "127.0.0.1"));
}

} // namespace
