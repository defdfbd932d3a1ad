// A server whose certificate the usual check rejects: the download names the
// certificate and why; once the user has trusted it for the host and port,
// exactly that certificate is accepted there, and another is rejected again.
#include "PictureFetchFixture.h"

#include "CertificatePins.h"

#include <QCryptographicHash>

namespace {

class CertificateTest : public PictureFetchTest
{
protected:
    void SetUp() override
    {
        PictureFetchTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            GTEST_SKIP() << "openssl is not installed; no test certificate can be made";
    }

    // A new self-signed certificate for 127.0.0.1 in a folder of its own.
    QSslConfiguration newCertificate()
    {
        auto folder = std::make_unique<QTemporaryDir>();
        QString certPath;
        QSslConfiguration tls = makeTlsConfiguration(folder->path(), &certPath);
        EXPECT_FALSE(tls.localCertificate().isNull());
        folders.push_back(std::move(folder));
        return tls;
    }

    // Runs one download and returns the certificate it could not accept.
    PictureFetch::UntrustedCertificate fetchFrom(const QString &url, Observer *seen)
    {
        auto fetch = makeFetch();
        seen->watch(*fetch);
        fetch->start(url, path(QStringLiteral("pic.jpg")));
        EXPECT_TRUE(waitFor([&] { return seen->ended; }));
        return fetch->untrustedCertificate();
    }

    std::vector<std::unique_ptr<QTemporaryDir>> folders;
};

QByteArray sha256Of(const QSslConfiguration &tls)
{
    return tls.localCertificate().digest(QCryptographicHash::Sha256);
}

TEST_F(CertificateTest, aTrustedCertificateIsAcceptedAndNoOther)
{
    const QSslConfiguration first = newCertificate();
    TestHttpServer secure;
    secure.useTls(first);
    ASSERT_TRUE(secure.listen());
    secure.setReply(TestHttpServer::Reply::http(200, "OK", {}, "camera picture"));
    const QString url = secure.url(QStringLiteral("/pic.jpg"));

    Observer rejected;
    const PictureFetch::UntrustedCertificate untrusted = fetchFrom(url, &rejected);
    EXPECT_FALSE(rejected.success);
    EXPECT_TRUE(rejected.failure.startsWith(QLatin1String("Server certificate not accepted: ")))
        << rejected.failure.toStdString();
    ASSERT_TRUE(untrusted.isValid());
    EXPECT_EQ(untrusted.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(untrusted.port, secure.port());
    EXPECT_EQ(untrusted.problem, CertificateProblem::SelfSigned);
    EXPECT_EQ(untrusted.sha256, sha256Of(first));
    EXPECT_TRUE(secure.requests().isEmpty());

    // A pin for another port of the host changes nothing.
    CertificatePins pins;
    pins.trust(untrusted.host, untrusted.port + 1, untrusted.sha256);
    pins.save(settings);
    Observer otherPort;
    EXPECT_TRUE(fetchFrom(url, &otherPort).isValid());
    EXPECT_FALSE(otherPort.success);

    pins.trust(untrusted.host, untrusted.port, untrusted.sha256);
    pins.save(settings);
    Observer trusted;
    EXPECT_FALSE(fetchFrom(url, &trusted).isValid());
    EXPECT_TRUE(trusted.success) << trusted.failure.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray("camera picture"));
    ASSERT_EQ(secure.requests().size(), 1);

    // Another certificate at the same host and port: rejected again, and
    // named, so the user can decide about it.
    const QSslConfiguration second = newCertificate();
    secure.stop();
    secure.useTls(second);
    ASSERT_TRUE(secure.resume());
    Observer replaced;
    const PictureFetch::UntrustedCertificate other = fetchFrom(url, &replaced);
    EXPECT_FALSE(replaced.success);
    EXPECT_EQ(other.sha256, sha256Of(second));
    EXPECT_EQ(other.problem, CertificateProblem::SelfSigned);
    EXPECT_EQ(secure.requests().size(), 1);

    // Without the pin the first certificate is rejected again too.
    secure.stop();
    secure.useTls(first);
    ASSERT_TRUE(secure.resume());
    ASSERT_TRUE(pins.remove(untrusted.host, untrusted.port));
    pins.save(settings);
    Observer removed;
    EXPECT_EQ(fetchFrom(url, &removed).sha256, sha256Of(first));
    EXPECT_FALSE(removed.success);
    EXPECT_EQ(secure.requests().size(), 1);
}

// A certificate from an authority the download trusts, but for another name:
// the name is checked also when the address has a pin (for another certificate).
TEST_F(CertificateTest, aCertificateForAnotherNameIsRejectedWithOrWithoutAPin)
{
    const QString folder = dir.path();
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    const auto run = [&](const QStringList &arguments) {
        QProcess tool;
        tool.start(openssl, arguments);
        return tool.waitForFinished(60000) && tool.exitCode() == 0;
    };
    const auto at = [&](const char *name) { return folder + u'/' + QLatin1String(name); };
    QFile extensions(at("ext.cnf"));
    ASSERT_TRUE(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=DNS:camera.invalid\n");
    extensions.close();
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes")};
    ASSERT_TRUE(run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                    QStringList{QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                QStringLiteral("/CN=Test Authority"), QStringLiteral("-keyout"), at("ca.key"),
                                QStringLiteral("-out"), at("ca.pem")}));
    ASSERT_TRUE(run(QStringList{QStringLiteral("req")} + ec +
                    QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=camera.invalid"),
                                QStringLiteral("-keyout"), at("leaf.key"), QStringLiteral("-out"), at("leaf.csr")}));
    ASSERT_TRUE(run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), at("leaf.csr"),
                     QStringLiteral("-CA"), at("ca.pem"), QStringLiteral("-CAkey"), at("ca.key"),
                     QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                     QStringLiteral("-extfile"), at("ext.cnf"), QStringLiteral("-out"), at("leaf.pem")}));
    QFile key(at("leaf.key"));
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate::fromPath(at("leaf.pem")).value(0));
    tls.setPrivateKey(QSslKey(&key, QSsl::Ec));
    ASSERT_FALSE(tls.localCertificate().isNull());

    TestHttpServer secure;
    secure.useTls(tls);
    ASSERT_TRUE(secure.listen());
    const QString url = secure.url(QStringLiteral("/pic.jpg"));
    for (const bool pinned : {false, true}) {
        if (pinned) {
            CertificatePins pins;
            pins.trust(QStringLiteral("127.0.0.1"), secure.port(), QByteArray(32, '\x11'));
            pins.save(settings);
        }
        auto fetch = makeFetch();
        fetch->setExtraCertificateAuthorities(at("ca.pem"));
        Observer seen;
        seen.watch(*fetch);
        fetch->start(url, path(QStringLiteral("pic.jpg")));
        ASSERT_TRUE(waitFor([&] { return seen.ended; }));
        EXPECT_FALSE(seen.success) << pinned;
        EXPECT_EQ(fetch->untrustedCertificate().problem, CertificateProblem::WrongName) << pinned;
        EXPECT_EQ(fetch->untrustedCertificate().sha256, sha256Of(tls)) << pinned;
    }
    EXPECT_TRUE(secure.requests().isEmpty());
}

} // namespace
