// A viewer whose camera has a certificate of its own: it asks once whether to
// trust it, and shows the picture once trusted.
#include "CertificatePins.h"
#include "PictureArea.h"
#include "PictureFetch.h"
#include "TestCertificate.h"
#include "ViewerTest.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class ViewerCertificates : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        tls = selfSignedTls(certificateDir.path());
        if (tls.localCertificate().isNull())
            GTEST_SKIP() << "no test certificate could be made (openssl)";
        secure.useTls(tls);
        ASSERT_TRUE(secure.listen());
        secure.setReply(TestHttpServer::Reply::http(200, "OK", {}, jpeg(64, 48)));
    }

    QPointer<TfrView> open() { return open(secure.url(QStringLiteral("/cam.jpg"))); }
    QPointer<TfrView> open(const QString &url)
    {
        return openViewer({QStringLiteral("Gate"), url, QString(), qint64(600), QStringLiteral("World"),
                           QStringLiteral("Europe"), QString(), false, QString(), QString(), 0});
    }
    // Answers every trust question with the named button and keeps what it
    // asked. The question comes up inside the download's end, so a step
    // started before it cannot wait for it: a watcher looks for it instead.
    void answer(const char *button)
    {
        answerer.setInterval(20);
        QObject::disconnect(&answerer, nullptr, nullptr, nullptr);
        QObject::connect(&answerer, &QTimer::timeout, [this, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            questions << box->text();
            auto *choice = box->findChild<QPushButton *>(QLatin1String(button));
            if (choice) {
                choice->click();
            } else {
                missing << QLatin1String(button);
                box->reject();
            }
        });
        answerer.start();
    }
    static QString status(TfrView *v) { return v->findChild<QLabel *>(QStringLiteral("Status"))->text(); }
    QByteArray sha256() const { return tls.localCertificate().digest(QCryptographicHash::Sha256); }

    QTemporaryDir certificateDir;
    QSslConfiguration tls;
    TestHttpServer secure;
    QStringList questions;
    QStringList missing; // buttons a question did not have
    QTimer answerer;
};

TEST_F(ViewerCertificates, trustingTheCertificateShowsThePictureAndPinsIt)
{
    answer("Trust");
    QPointer<TfrView> v = open();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return v->findChild<PictureArea *>(QStringLiteral("Image1"))->hasPicture(); }, 20000));
    ASSERT_EQ(questions.size(), 1);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(secure.port());
    EXPECT_TRUE(questions[0].contains(address)) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QLatin1String("self-signed"))) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QString::fromLatin1(sha256().toHex(':').toUpper())));
    EXPECT_EQ(CertificatePins::load(settings).pinFor(QStringLiteral("127.0.0.1"), secure.port()), sha256());
    EXPECT_EQ(secure.requests().size(), 1);
}

TEST_F(ViewerCertificates, aCancelledQuestionIsNotAskedAgainByTheWindow)
{
    answer("Cancel");
    QPointer<TfrView> v = open();
    int ends = 0;
    QObject::connect(v->findChild<PictureFetch *>(QStringLiteral("Http")), &PictureFetch::finished,
                     [&](bool ok, const QString &failure) {
                         EXPECT_FALSE(ok);
                         EXPECT_TRUE(failure.startsWith(QLatin1String("Server certificate not accepted")))
                             << failure.toStdString();
                         ++ends;
                     });
    // A question comes up inside the download's end, so it has been asked
    // and answered before the wait sees the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 20000));
    ASSERT_EQ(questions.size(), 1);

    triggerViewerAction(v, "UpdateNow");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends == 2; }, 20000));
    EXPECT_EQ(questions.size(), 1) << "asked again";
    EXPECT_TRUE(status(v).startsWith(QLatin1String("Server certificate not accepted"))) << status(v).toStdString();
    EXPECT_TRUE(CertificatePins::load(settings).pins().isEmpty());
}

TEST_F(ViewerCertificates, aChangedCertificateIsAskedAboutAsChanged)
{
    QTemporaryDir earlierDir;
    const QSslConfiguration earlier = selfSignedTls(earlierDir.path());
    ASSERT_FALSE(earlier.localCertificate().isNull());
    const QByteArray earlierSha256 = earlier.localCertificate().digest(QCryptographicHash::Sha256);
    CertificatePins pins;
    pins.trust(QStringLiteral("127.0.0.1"), secure.port(), earlierSha256);
    pins.save(settings);

    answer("Trust");
    QPointer<TfrView> v = open();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return v->findChild<PictureArea *>(QStringLiteral("Image1"))->hasPicture(); }, 20000));
    ASSERT_EQ(questions.size(), 1);
    const QString question = questions[0];
    EXPECT_TRUE(question.startsWith(
        QStringLiteral("The certificate of 127.0.0.1:%1 has changed since you trusted it.").arg(secure.port())))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QString::fromLatin1(earlierSha256.toHex(':').toUpper())));
    EXPECT_TRUE(question.contains(QString::fromLatin1(sha256().toHex(':').toUpper())));
    EXPECT_EQ(CertificatePins::load(settings).pinFor(QStringLiteral("127.0.0.1"), secure.port()), sha256());
}

TEST_F(ViewerCertificates, aCertificateForAnotherNameIsRefusedWithOnlyClose)
{
    QTemporaryDir madeDir;
    TestCertificates made(madeDir.path());
    const TestCertificates::Made other =
        made.selfSigned(QStringLiteral("camera.example"), QStringLiteral("DNS:camera.example"));
    ASSERT_FALSE(other.isNull());
    TestHttpServer elsewhere;
    elsewhere.useTls(other.tls);
    ASSERT_TRUE(elsewhere.listen(QHostAddress(QStringLiteral("127.0.0.94"))));
    elsewhere.setReply(TestHttpServer::Reply::http(200, "OK", {}, jpeg(64, 48)));

    answer("Trust");
    QPointer<TfrView> v = open(QStringLiteral("https://127.0.0.94:%1/cam.jpg").arg(elsewhere.port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !questions.isEmpty(); }, 20000));
    EXPECT_EQ(missing, QStringList{QStringLiteral("Trust")});
    EXPECT_TRUE(questions[0].contains(QLatin1String("not trusted: issued for camera.example, not 127.0.0.94; "
                                                    "self-signed.")))
        << questions[0].toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return status(v).startsWith(QLatin1String("Server certificate not accepted")); }, 20000))
        << status(v).toStdString();
    EXPECT_TRUE(CertificatePins::load(settings).pins().isEmpty());
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

} // namespace
