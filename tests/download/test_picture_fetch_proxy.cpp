// Downloads through a proxy: what a fake proxy is sent, the setting read at
// the start, a real proxy with Basic authorisation and an https tunnel.
#include "PictureFetchFixture.h"

#include <QTcpSocket>

namespace {

// A real proxy with Basic authorisation, started per test on a free port.
class TinyProxy
{
public:
    // Finds tinyproxy, picks a port, writes a config into folder naming that port and one Basic
    // user, then starts the proxy on that file. It returns false at the first step that fails, and
    // true only once a TCP connection to the port succeeds within waitFor's limit.
    bool start(const QString &folder, const QString &user, const QString &password)
    {
        // An empty result means no tinyproxy on the search path, so start fails; the tests call
        // available() first and skip instead.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
        if (program.isEmpty())
            return false;
        // The port is chosen before the config is written because the config carries it, and
        // port() reports it to the tests.
        m_port = closedPort();
        const QString config = folder + QStringLiteral("/tinyproxy.conf");
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // Listen and Allow keep the proxy on loopback. arg(user, password) fills %2 and %3 in
        // order, so "viewer" and "pass123" give the line "BasicAuth viewer pass123".
        f.write(QStringLiteral("Port %1\nListen 127.0.0.1\nAllow 127.0.0.1\nBasicAuth %2 %3\nTimeout 30\n"
                               "MaxClients 20\nLogLevel Critical\n")
                    .arg(m_port)
                    .arg(user, password)
                    .toLatin1());
        // Closing flushes the config to disk before the proxy process reads it.
        f.close();
        m_process.setProgram(program);
        // "-d" keeps tinyproxy in the foreground, so this QProcess stays the running proxy and the
        // destructor can stop it.
        m_process.setArguments({QStringLiteral("-d"), QStringLiteral("-c"), config});
        // The proxy's error output goes to the test's own stderr, so its complaints show up in the
        // test log.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        // A started process is not yet listening, so the connect probe below waits for the port
        // itself.
        if (!m_process.waitForStarted(3000))
            return false;
        // Each try opens a fresh socket and allows it 100 ms; waitFor repeats it until a
        // connection is accepted or its own limit runs out.
        return waitFor([this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            return probe.waitForConnected(100);
        });
    }
    // Stops a running proxy politely, gives it two seconds, then kills it, and waits once more so
    // the process has ended before the QProcess is destroyed.
    ~TinyProxy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(2000))
                m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
    quint16 port() const { return m_port; }
    // Checked apart from start so a test can skip before it creates any files or processes.
    bool available() const { return !QStandardPaths::findExecutable(QStringLiteral("tinyproxy")).isEmpty(); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// A fake proxy answers each request itself, so only what the program sends to a proxy is checked.
// An empty user sends no Proxy-Authorization even when a password is set; a user with an empty
// password still sends "cam:"; a colon inside the password is sent as it is.
TEST_F(PictureFetchTest, proxyGetsTheWholeAddressAndCredentialsOnlyWithAUser)
{
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.listen());
    proxy.setReply(TestHttpServer::Reply::http(200, "OK", {}, "via proxy"));
    const QByteArray origin = "127.0.0.1:" + QByteArray::number(server.port());
    const struct
    {
        QString user;
        QString password;
        QByteArray authorization;
    } cases[] = {
        {QStringLiteral(""), QStringLiteral("secret"), ""},
        {QStringLiteral("cam"), QStringLiteral(""),
         "Proxy-Authorization: Basic " + QByteArray("cam:").toBase64() + "\r\n"},
        {QStringLiteral("cam"), QStringLiteral("pw:1"),
         "Proxy-Authorization: Basic " + QByteArray("cam:pw:1").toBase64() + "\r\n"},
    };
    for (const auto &c : cases) {
        // The setting is rewritten before every run, and run picks it up when the download starts.
        setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), c.user, c.password);
        const Observer seen = run(server.url(QStringLiteral("/cam/pic.jpg?n=1")));
        EXPECT_TRUE(seen.success) << seen.failure.toStdString();
        EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray("via proxy"));
        ASSERT_FALSE(proxy.requests().isEmpty());
        // Only the last request is compared because the fake proxy keeps every request from
        // earlier cases. Comparing std::string values prints readable text on failure.
        EXPECT_EQ(proxy.requests().last().toStdString(),
                  requestFor("http://" + origin + "/cam/pic.jpg?n=1", "127.0.0.1", c.authorization).toStdString());
    }
    // The fake proxy answered everything, so the camera server itself was never reached.
    EXPECT_TRUE(server.requests().isEmpty());
}

// One fetch object is started twice. Proxy use is turned off after the first round, yet the second
// start still goes to the proxy, so it counts 2 requests.
TEST_F(PictureFetchTest, proxyStaysInForceAfterUseProxyIsTurnedOff)
{
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.listen());
    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port());
    auto fetch = makeFetch();
    for (int round = 0; round < 2; ++round) {
        Observer seen;
        seen.watch(*fetch);
        fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg")));
        ASSERT_TRUE(waitFor([&] { return seen.ended; }));
        // The Observer ends with each round, so the fetch's connections to it are cut before it
        // goes.
        fetch->disconnect();
        setProxy(false);
    }
    EXPECT_EQ(proxy.requests().size(), 2);
    EXPECT_TRUE(server.requests().isEmpty());

    // A fresh unit has no proxy of its own.
    const Observer direct = run(server.url(QStringLiteral("/pic.jpg")));
    EXPECT_TRUE(direct.success);
    EXPECT_EQ(server.requests().size(), 1);
}

// The settings are read once into a value. Afterwards the file is changed and then deleted, and
// units given that value still go through the proxy. Nothing recreates the file.
TEST_F(PictureFetchTest, proxySettingsGivenOnceServeEveryStartWithoutTheFile)
{
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.listen());
    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("cam"), QStringLiteral("pw"));
    const PictureFetch::ProxySettings read = PictureFetch::readProxySettings(settings);
    EXPECT_TRUE(read.use);
    EXPECT_EQ(read.server, QStringLiteral("127.0.0.1"));
    // The port comes back as text, so it is compared against the number turned into a string.
    EXPECT_EQ(read.port, QString::number(proxy.port()));
    EXPECT_EQ(read.user, QStringLiteral("cam"));
    EXPECT_EQ(read.password, QStringLiteral("pw"));

    // The file changes and then goes: the units that were given the settings
    // neither see the change nor miss the file.
    setProxy(false);
    ASSERT_TRUE(QFile::remove(settings));
    for (int round = 0; round < 2; ++round) {
        const Observer seen =
            run(server.url(QStringLiteral("/pic.jpg")), [&](PictureFetch &f) { f.setProxySettings(read); });
        EXPECT_TRUE(seen.success) << seen.failure.toStdString();
    }
    EXPECT_EQ(proxy.requests().size(), 2);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(settings)) << "nothing read or wrote the settings";

    // An empty ProxySettings value makes the download go directly to the server.
    const Observer direct = run(server.url(QStringLiteral("/pic.jpg")),
                                [](PictureFetch &f) { f.setProxySettings(PictureFetch::ProxySettings{}); });
    EXPECT_TRUE(direct.success) << direct.failure.toStdString();
    EXPECT_EQ(server.requests().size(), 1);
}

// Three ways a proxy can't be reached: a name under ".invalid", which never resolves; a port with
// nothing listening; and port 0. Each fails with the same text a direct download to such a server
// would give.
TEST_F(PictureFetchTest, unreachableProxyFailsLikeAServer)
{
    setProxy(true, QStringLiteral("proxy.invalid"), 8080);
    EXPECT_EQ(run(server.url()).failure, QStringLiteral("can't resolve hostname to IP address"));
    setProxy(true, QStringLiteral("127.0.0.1"), closedPort());
    EXPECT_EQ(run(server.url()).failure, QStringLiteral("Connection refused (Error #10061)"));
    setProxy(true, QStringLiteral("127.0.0.1"), 0);
    EXPECT_EQ(run(server.url()).failure, QStringLiteral("can't connect: Invalid argument (Error #10022)"));
}

// A real round trip through tinyproxy, skipped where it is not installed. The server sees the
// request the proxy forwards, path only and HTTP/1.0. A wrong password and an empty one are both
// refused with "Unauthorized" and no document end. With no user the proxy gives "Proxy
// Authentication Required". The server count stays at 1 throughout.
TEST_F(PictureFetchTest, realProxyWithBasicAuthorisation)
{
    TinyProxy proxy;
    if (!proxy.available())
        GTEST_SKIP() << "tinyproxy is not installed (/usr/bin/tinyproxy); the proxy round trip is not checked";
    ASSERT_TRUE(proxy.start(dir.path(), QStringLiteral("viewer"), QStringLiteral("pass123")));
    // "real picture" is 12 bytes, matching the Content-Length sent.
    server.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Length: 12"}, "real picture"));

    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("viewer"), QStringLiteral("pass123"));
    const Observer good = run(server.url(QStringLiteral("/cam.jpg")));
    EXPECT_TRUE(good.success) << good.failure.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray("real picture"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().startsWith("GET /cam.jpg HTTP/1.0\r\n"));

    for (const QString &password : {QStringLiteral("wrong"), QString()}) {
        setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("viewer"), password);
        const Observer refused = run(server.url(QStringLiteral("/cam.jpg")));
        EXPECT_FALSE(refused.success);
        EXPECT_EQ(refused.failure, QStringLiteral("Unauthorized"));
        EXPECT_EQ(refused.documentEnds, 0);
    }
    // Without a user no credentials go out at all, and this proxy asks for them.
    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port());
    EXPECT_EQ(run(server.url(QStringLiteral("/cam.jpg"))).failure, QStringLiteral("Proxy Authentication Required"));
    EXPECT_EQ(server.requests().size(), 1);
}

// HTTPS through the real proxy's tunnel. The server uses a self-signed certificate written under
// dir. The trusted callback hands its file to each fetch as an extra authority, so the TLS
// handshake inside the tunnel succeeds.
TEST_F(PictureFetchTest, httpsThroughARealProxyTunnel)
{
    TinyProxy proxy;
    if (!proxy.available() || QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "tinyproxy or openssl is not installed; the tunnel is not checked";
    QString certPath;
    const QSslConfiguration tls = makeTlsConfiguration(dir.path(), &certPath);
    ASSERT_FALSE(tls.localCertificate().isNull());
    TestHttpServer secure;
    secure.useTls(tls);
    ASSERT_TRUE(secure.listen());
    secure.setReply(TestHttpServer::Reply::http(200, "OK", {}, "tunnelled picture"));
    ASSERT_TRUE(proxy.start(dir.path(), QStringLiteral("viewer"), QStringLiteral("pass123")));

    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("viewer"), QStringLiteral("pass123"));
    const auto trusted = [&](PictureFetch &f) { f.setExtraCertificateAuthorities(certPath); };
    const Observer good = run(secure.url(QStringLiteral("/cam.jpg?n=1")), trusted);
    EXPECT_TRUE(good.success) << good.failure.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray("tunnelled picture"));
    // Inside the tunnel the server gets the program's own request, path only
    // and no proxy credentials.
    ASSERT_EQ(secure.requests().size(), 1);
    // requestFor with no extra header shows the server got no Proxy-Authorization: the proxy
    // credentials stay in the CONNECT step.
    EXPECT_EQ(secure.requests().first(), requestFor("/cam.jpg?n=1", "127.0.0.1"));

    // The tunnel is refused without the right credentials; nothing reaches
    // the server.
    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("viewer"), QStringLiteral("wrong"));
    const Observer refused = run(secure.url(QStringLiteral("/cam.jpg")), trusted);
    EXPECT_FALSE(refused.success);
    // No document end and an unchanged server count show the tunnel never opened.
    EXPECT_EQ(refused.documentEnds, 0);
    EXPECT_EQ(secure.requests().size(), 1);
}

// Nothing listens on 4433. The fake proxy refuses the CONNECT with 403, so the target is never
// contacted and only the CONNECT request is checked.
TEST_F(PictureFetchTest, httpsTunnelRequestCarriesTheProxyCredentials)
{
    // A fake proxy records the CONNECT request as it was sent.
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.listen());
    proxy.setReply(TestHttpServer::Reply::http(403, "Forbidden"));
    setProxy(true, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("cam"), QStringLiteral("pw"));
    const Observer seen = run(QStringLiteral("https://127.0.0.1:4433/cam.jpg"));
    EXPECT_FALSE(seen.success);
    ASSERT_EQ(proxy.requests().size(), 1);
    const QByteArray connect = proxy.requests().first();
    EXPECT_TRUE(connect.startsWith("CONNECT 127.0.0.1:4433 HTTP/1.")) << connect.toStdString();
    EXPECT_TRUE(connect.contains("\r\nProxy-Authorization: Basic " + QByteArray("cam:pw").toBase64() + "\r\n"))
        << connect.toStdString();
    // The CONNECT request must not carry a Proxy-Connection header at all.
    EXPECT_FALSE(connect.contains("Proxy-Connection")) << connect.toStdString();
}

} // namespace
