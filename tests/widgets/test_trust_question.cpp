// The question to trust a certificate, answered as a user would; a full list
// of trusted certificates makes room for the new one and says which went.
#include "CertificatePins.h"
#include "NoticeBox.h"
#include "ScopedSeam.h"
#include "TestApplication.h"
#include "TrustQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(TrustQuestion, trustingOnAFullListForgetsTheOldestAndSaysSo)
{
    ensureTestApplication();
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.sqlite"));
    CertificatePins full;
    for (qsizetype i = 0; i < CertificatePins::MaxPins; ++i)
        (void)full.trust(QStringLiteral("old%1.example").arg(i), 443, QByteArray(32, char(i)));
    full.save(settings);

    QStringList notices;
    ScopedSeam<NoticeBox::Handler> noticeBox{&NoticeBox::setHandler,
                                             [&](const QString &, const QString &text) { notices << text; }};
    const auto clickTrust = [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->findChild<QPushButton *>(QStringLiteral("Trust"))->click();
    };
    PictureFetch::UntrustedCertificate certificate;
    certificate.host = QStringLiteral("cam.example");
    certificate.port = 8443;
    certificate.problem = CertificateProblem::SelfSigned;
    certificate.sha256 = QByteArray(32, '\x7f');

    QTimer::singleShot(0, clickTrust);
    EXPECT_TRUE(TrustQuestion::ask(nullptr, certificate, settings));
    const CertificatePins pins = CertificatePins::load(settings);
    EXPECT_EQ(pins.pins().size(), CertificatePins::MaxPins);
    EXPECT_EQ(pins.pinFor(QStringLiteral("cam.example"), 8443), certificate.sha256);
    EXPECT_TRUE(pins.pinFor(QStringLiteral("old0.example"), 443).isEmpty());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("old0.example:443"))) << notices[0].toStdString();

    // Trusting a new certificate of an address already in the list forgets none.
    certificate.host = QStringLiteral("old5.example");
    certificate.port = 443;
    QTimer::singleShot(0, clickTrust);
    EXPECT_TRUE(TrustQuestion::ask(nullptr, certificate, settings));
    EXPECT_EQ(notices.size(), 1);
}

} // namespace
