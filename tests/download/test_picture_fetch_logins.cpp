// Logins beyond Basic: a server that asks for Digest is answered through
// libcurl after the first, Basic, request; the host is remembered for the run;
// wrong credentials end the download after one more exchange.
#include "PictureFetchFixture.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

// A camera's Digest login: it challenges every request without a valid
// response and checks a response itself, as the login's definition says
// (HA1 from user, realm and password, HA2 from method and target, then the
// response over nonce, nc, cnonce and qop "auth").
struct DigestCamera
{
    QByteArray algorithm;
    QByteArray user = "cam";
    QByteArray password = "s3cr:et";
    QByteArray realm = "Camera 1";
    QByteArray nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    QByteArray opaque = "5ccc069c403ebaf9f0171e9517f40e41";
    QByteArray picture = "digest picture";
    QStringList problems; // why responses were refused

    QByteArray hash(const QByteArray &text) const
    {
        const auto kind = algorithm.startsWith("SHA-256") ? QCryptographicHash::Sha256 : QCryptographicHash::Md5;
        return QCryptographicHash::hash(text, kind).toHex();
    }

    static QMap<QByteArray, QByteArray> parameters(const QByteArray &text)
    {
        QMap<QByteArray, QByteArray> out;
        static const QRegularExpression pair(QStringLiteral(R"re((\w+)=(?:"([^"]*)"|([^,\s]*)))re"));
        auto it = pair.globalMatch(QString::fromLatin1(text));
        while (it.hasNext()) {
            const auto m = it.next();
            out.insert(m.captured(1).toLatin1().toLower(),
                       (m.capturedLength(2) ? m.captured(2) : m.captured(3)).toLatin1());
        }
        return out;
    }

    bool verify(const QByteArray &target, const QByteArray &authorization)
    {
        const auto p = parameters(authorization);
        const QByteArray cnonce = p.value("cnonce");
        const QByteArray nc = p.value("nc");
        auto refuse = [this](const QString &why) {
            problems << why;
            return false;
        };
        if (p.value("username") != user || p.value("realm") != realm || p.value("nonce") != nonce ||
            p.value("opaque") != opaque || p.value("uri") != target)
            return refuse(QStringLiteral("wrong fields: ") + QString::fromLatin1(authorization));
        if (p.value("algorithm").toUpper() != algorithm.toUpper() || p.value("qop") != "auth" || cnonce.isEmpty() ||
            !QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(QString::fromLatin1(nc)).hasMatch())
            return refuse(QStringLiteral("wrong algorithm, qop, nc or cnonce: ") + QString::fromLatin1(authorization));
        QByteArray ha1 = hash(user + ':' + realm + ':' + password);
        if (algorithm.endsWith("-sess"))
            ha1 = hash(ha1 + ':' + nonce + ':' + cnonce);
        const QByteArray ha2 = hash("GET:" + target);
        const QByteArray expected = hash(ha1 + ':' + nonce + ':' + nc + ':' + cnonce + ":auth:" + ha2);
        if (p.value("response").toLower() != expected)
            return refuse(QStringLiteral("wrong response"));
        return true;
    }

    TestHttpServer::Reply answer(const QByteArray &request)
    {
        const QByteArray target = request.split(' ').value(1);
        static const QRegularExpression digestLine(QStringLiteral("\r\nAuthorization: Digest ([^\r]*)\r\n"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const auto m = digestLine.match(QString::fromLatin1(request));
        if (m.hasMatch() && verify(target, m.captured(1).toLatin1()))
            return TestHttpServer::Reply::http(200, "OK", {}, picture);
        return TestHttpServer::Reply::http(401, "Unauthorized",
                                           {"WWW-Authenticate: Basic realm=\"" + realm + "\"",
                                            "WWW-Authenticate: Digest realm=\"" + realm +
                                                "\", qop=\"auth,auth-int\", nonce=\"" + nonce + "\", opaque=\"" +
                                                opaque + "\", algorithm=" + algorithm},
                                           "<html>login needed</html>");
    }
};

bool hasBasic(const QByteArray &request)
{
    return request.contains("\r\nAuthorization: Basic ");
}
bool hasDigest(const QByteArray &request)
{
    return request.contains("\r\nAuthorization: Digest ");
}

TEST_F(PictureFetchTest, digestLoginsAreAnsweredAndTheHostIsRemembered)
{
    for (const QByteArray algorithm : {"MD5", "MD5-sess", "SHA-256", "SHA-256-sess"}) {
        SCOPED_TRACE(algorithm.toStdString());
        TestHttpServer camera; // a port of its own: the memory is per host and port
        ASSERT_TRUE(camera.listen());
        DigestCamera login;
        login.algorithm = algorithm;
        camera.setScript([&](const QByteArray &request) { return login.answer(request); });
        const QString url = camera.url(QStringLiteral("/snap.jpg?res=hi"))
                                .replace(QStringLiteral("://"), QStringLiteral("://cam:s3cr%3Aet@"));

        const Observer first = run(url, [](PictureFetch &f) { f.setKeepBody(true); });
        EXPECT_TRUE(first.success) << first.failure.toStdString() << login.problems.join(u'|').toStdString();
        EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), login.picture);
        EXPECT_EQ(first.keptBody, login.picture); // not the challenges' texts
        // The usual request with Basic credentials, then libcurl's Digest
        // exchange: its challenge and the answer.
        ASSERT_EQ(camera.requests().size(), 3);
        EXPECT_EQ(camera.requests()[0],
                  requestFor("/snap.jpg?res=hi", "127.0.0.1",
                             "Authorization: Basic " + QByteArray("cam:s3cr:et").toBase64() + "\r\n"));
        EXPECT_FALSE(hasBasic(camera.requests()[1]) || hasDigest(camera.requests()[1]));
        EXPECT_TRUE(hasDigest(camera.requests()[2]));
        EXPECT_TRUE(login.problems.isEmpty()) << login.problems.join(u'|').toStdString();

        // The next download knows the host: no Basic exchange first.
        const Observer second = run(url);
        EXPECT_TRUE(second.success) << second.failure.toStdString();
        ASSERT_EQ(camera.requests().size(), 5);
        EXPECT_FALSE(hasBasic(camera.requests()[3]) || hasDigest(camera.requests()[3]));
        EXPECT_TRUE(hasDigest(camera.requests()[4]));
        EXPECT_FALSE(hasBasic(camera.requests()[4]));
    }
}

TEST_F(PictureFetchTest, aWrongDigestPasswordFailsAfterOneRetry)
{
    DigestCamera login;
    login.algorithm = "MD5";
    server.setScript([&](const QByteArray &request) { return login.answer(request); });
    const QString url =
        server.url(QStringLiteral("/snap.jpg")).replace(QStringLiteral("://"), QStringLiteral("://cam:guess@"));
    auto fetch = makeFetch();
    Observer seen;
    seen.watch(*fetch);
    fetch->start(url, path(QStringLiteral("pic.jpg")));
    ASSERT_TRUE(waitFor([&] { return seen.ended; }));
    EXPECT_FALSE(seen.success);
    EXPECT_EQ(seen.failure, QStringLiteral("Unauthorized"));
    EXPECT_EQ(fetch->statusCode(), 401);
    EXPECT_EQ(login.problems, QStringList{QStringLiteral("wrong response")});
    // The barrier is the server's next request: nothing else came in between.
    runBarrier(*fetch);
    ASSERT_EQ(server.requests().size(), 4);
    EXPECT_TRUE(hasBasic(server.requests()[0]));
    EXPECT_TRUE(hasDigest(server.requests()[2]));
    for (const QString &text : seen.statuses)
        EXPECT_FALSE(text.contains(QLatin1String("guess"))) << text.toStdString();
}

} // namespace
