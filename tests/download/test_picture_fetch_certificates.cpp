// A server whose certificate the usual check rejects: the download names the
// certificate and why; once the user has trusted it for the host and port,
// exactly that certificate is accepted there, and another is rejected again.
#include "PictureFetchFixture.h"

#include "CertificatePins.h"
#include "TestCertificate.h"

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
    EXPECT_EQ(untrusted.reasons.problems(), QList<CertificateProblem>{CertificateProblem::SelfSigned});
    EXPECT_TRUE(untrusted.pinnedSha256.isEmpty());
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
    EXPECT_EQ(other.reasons.mostSerious(), CertificateProblem::SelfSigned);
    EXPECT_EQ(other.pinnedSha256, sha256Of(first)) << "a changed certificate names the one trusted before";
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
// the name is checked also when the address has a pin, for another
// certificate or for this very one.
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
    for (const QByteArray &pinned : {QByteArray(), QByteArray(32, '\x11'), sha256Of(tls)}) {
        if (!pinned.isEmpty()) {
            CertificatePins pins;
            pins.trust(QStringLiteral("127.0.0.1"), secure.port(), pinned);
            pins.save(settings);
        }
        auto fetch = makeFetch();
        fetch->setExtraCertificateAuthorities(at("ca.pem"));
        Observer seen;
        seen.watch(*fetch);
        fetch->start(url, path(QStringLiteral("pic.jpg")));
        ASSERT_TRUE(waitFor([&] { return seen.ended; }));
        EXPECT_FALSE(seen.success) << pinned.toHex().constData();
        const PictureFetch::UntrustedCertificate untrusted = fetch->untrustedCertificate();
        EXPECT_EQ(untrusted.reasons.problems(), QList<CertificateProblem>{CertificateProblem::WrongName});
        EXPECT_EQ(untrusted.reasons.issuedFor, QStringList{QStringLiteral("camera.invalid")});
        EXPECT_EQ(untrusted.reasons.connectedTo, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(untrusted.sha256, sha256Of(tls));
    }
    EXPECT_TRUE(secure.requests().isEmpty());
}

// Every reason the chain check finds is named, the most serious first, each
// against a real server at an address of its own; an address is matched
// against the certificate's addresses only, as libcurl matches it.
TEST_F(CertificateTest, everyReasonOfTheChainIsNamedMostSeriousFirst)
{
    TestCertificates made(dir.path());
    const TestCertificates::Validity past{QStringLiteral("20240101000000Z"), QStringLiteral("20250101000000Z")};
    const TestCertificates::Validity future{QStringLiteral("20990101000000Z"), QStringLiteral("21000101000000Z")};
    const TestCertificates::Made authority = made.authority(QStringLiteral("Test Authority"));
    ASSERT_FALSE(authority.isNull());
    using P = CertificateProblem;
    const struct
    {
        const char *what;
        const char *host;
        TestCertificates::Made certificate;
        bool authorityKnown;
        QList<P> reasons;
        QStringList issuedFor;
        QDate expiredOn;
        QDate validFrom;
    } cases[] = {
        {"expired and self-signed",
         "127.0.0.90",
         made.selfSigned(QStringLiteral("127.0.0.90"), QStringLiteral("IP:127.0.0.90"), past),
         true,
         {P::Expired, P::SelfSigned},
         {},
         QDate(2025, 1, 1),
         {}},
        {"not valid yet",
         "127.0.0.91",
         made.issued(authority, QStringLiteral("cam"), QStringLiteral("IP:127.0.0.91"), future),
         true,
         {P::Expired},
         {},
         {},
         QDate(2099, 1, 1)},
        {"issued for another name",
         "127.0.0.94",
         made.issued(authority, QStringLiteral("camera.example"), QStringLiteral("DNS:camera.example")),
         true,
         {P::WrongName},
         {QStringLiteral("camera.example")},
         {},
         {}},
        {"an address in the common name only",
         "127.0.0.95",
         made.issued(authority, QStringLiteral("127.0.0.95"), QStringLiteral("DNS:camera.example")),
         true,
         {P::WrongName},
         {QStringLiteral("camera.example")},
         {},
         {}},
        {"unknown issuer",
         "127.0.0.92",
         made.issued(authority, QStringLiteral("cam"), QStringLiteral("IP:127.0.0.92")),
         false,
         {P::UnknownIssuer},
         {},
         {},
         {}},
        {"everything at once",
         "127.0.0.93",
         made.selfSigned(QStringLiteral("camera.example"), QStringLiteral("DNS:camera.example,IP:127.0.0.5"), past),
         true,
         {P::WrongName, P::Expired, P::SelfSigned},
         {QStringLiteral("camera.example"), QStringLiteral("127.0.0.5")},
         QDate(2025, 1, 1),
         {}},
        {"the address among the certificate's",
         "127.0.0.96",
         made.issued(authority, QStringLiteral("camera.example"), QStringLiteral("DNS:camera.example,IP:127.0.0.96")),
         true,
         {},
         {},
         {},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.certificate.isNull());
        TestHttpServer secure;
        secure.useTls(c.certificate.tls);
        ASSERT_TRUE(secure.listen(QHostAddress(QLatin1String(c.host))));
        secure.setReply(TestHttpServer::Reply::http(200, "OK", {}, "camera picture"));
        auto fetch = makeFetch();
        if (c.authorityKnown)
            fetch->setExtraCertificateAuthorities(authority.certificatePath);
        Observer seen;
        seen.watch(*fetch);
        fetch->start(QStringLiteral("https://%1:%2/pic.jpg").arg(QLatin1String(c.host)).arg(secure.port()),
                     path(QStringLiteral("pic.jpg")));
        ASSERT_TRUE(waitFor([&] { return seen.ended; }));
        const PictureFetch::UntrustedCertificate untrusted = fetch->untrustedCertificate();
        EXPECT_EQ(seen.success, c.reasons.isEmpty()) << seen.failure.toStdString();
        EXPECT_EQ(untrusted.reasons.problems(), c.reasons);
        EXPECT_EQ(untrusted.reasons.issuedFor, c.issuedFor);
        EXPECT_EQ(untrusted.reasons.expiredOn, c.expiredOn);
        EXPECT_EQ(untrusted.reasons.validFrom, c.validFrom);
        if (!c.reasons.isEmpty()) {
            EXPECT_EQ(untrusted.host, QLatin1String(c.host));
            EXPECT_EQ(untrusted.sha256, c.certificate.sha256());
            EXPECT_TRUE(secure.requests().isEmpty());
        }
        if (!c.issuedFor.isEmpty()) {
            EXPECT_EQ(untrusted.reasons.connectedTo, QLatin1String(c.host));
        }
    }
}

} // namespace
