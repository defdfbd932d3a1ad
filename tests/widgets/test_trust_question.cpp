// The question about a certificate: it waits on its own window only, starts
// on Cancel, trusts by a click or Alt+T and by no other key, names a changed
// certificate as changed, and offers nothing to trust for another server's
// certificate. A full list of trusted certificates makes room for the new
// one and says which went.
#include "TrustQuestion.h"

#include "CertificatePins.h"
#include "NoticeBox.h"
#include "ScopedSeam.h"
#include "TestApplication.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class TrustQuestionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureTestApplication();
        ASSERT_TRUE(dir.isValid());
        settings = dir.filePath(QStringLiteral("settings.sqlite"));
        owner = std::make_unique<QPushButton>(QStringLiteral("viewer"));
        owner->resize(200, 100);
        owner->show();
        other = std::make_unique<QPushButton>(QStringLiteral("main window"));
        other->resize(200, 100);
        other->show();
    }

    static PictureFetch::UntrustedCertificate certificate(CertificateProblem problem, QByteArray pinned = {})
    {
        PictureFetch::UntrustedCertificate c;
        c.host = QStringLiteral("127.0.0.90");
        c.port = 8443;
        c.reasons.add(problem);
        c.sha256 = QByteArray(32, '\x5a');
        c.pinnedSha256 = std::move(pinned);
        return c;
    }

    // Asks, and does step with the question once it is up; what ask() answers.
    // A question that step leaves open is cancelled, and the test fails.
    bool ask(const PictureFetch::UntrustedCertificate &c, const std::function<void(QMessageBox *)> &step)
    {
        bool stepped = false;
        bool stepping = false; // a step that waits lets the watcher run meanwhile
        QTimer watcher;
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto *box = owner->findChild<QMessageBox *>(QStringLiteral("TrustQuestion"));
            if (!box || !box->isVisible() || stepping)
                return;
            if (!stepped) {
                stepped = true;
                stepping = true;
                shownText = box->text();
                step(box);
                stepping = false;
                return;
            }
            ADD_FAILURE() << "the question stayed open";
            box->reject();
        });
        watcher.start();
        return TrustQuestion::ask(owner.get(), c, settings);
    }

    QByteArray pinned() const { return CertificatePins::load(settings).pinFor(QStringLiteral("127.0.0.90"), 8443); }

    QTemporaryDir dir;
    QString settings;
    std::unique_ptr<QPushButton> owner;
    std::unique_ptr<QPushButton> other;
    QString shownText;
};

TEST_F(TrustQuestionTest, waitsOnItsOwnWindowStartingOnCancel)
{
    // The user is at work in the main window when the question comes up.
    QApplication::setActiveWindow(other.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
    EXPECT_FALSE(ask(certificate(CertificateProblem::SelfSigned), [&](QMessageBox *box) {
        // Shown without taking the focus from it (the offscreen platform
        // activates every window it shows; a window manager honours this).
        EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->parentWidget(), owner.get());
        int ownerClicks = 0;
        int otherClicks = 0;
        QObject::connect(owner.get(), &QPushButton::clicked, [&] { ++ownerClicks; });
        QObject::connect(other.get(), &QPushButton::clicked, [&] { ++otherClicks; });
        // Through the window system, which keeps a blocked window's clicks from it.
        QTest::mouseClick(other->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseClick(owner->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(otherClicks, 1) << "another window waits for the question";
        EXPECT_EQ(ownerClicks, 0) << "its own window goes on under the question";
        EXPECT_TRUE(box->isVisible());
        auto *cancel = box->findChild<QPushButton *>(QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(box->defaultButton(), cancel);
        EXPECT_EQ(box->focusWidget(), cancel);
        cancel->click();
    }));
    EXPECT_TRUE(pinned().isEmpty());
}

TEST_F(TrustQuestionTest, noKeyButAltTTrusts)
{
    const struct
    {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } strays[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"Enter", Qt::Key_Enter, Qt::NoModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Left", Qt::Key_Left, Qt::NoModifier},
        {"Right", Qt::Key_Right, Qt::NoModifier},
        {"Up", Qt::Key_Up, Qt::NoModifier},
        {"Down", Qt::Key_Down, Qt::NoModifier},
        {"Tab", Qt::Key_Tab, Qt::NoModifier},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
        {"T alone", Qt::Key_T, Qt::NoModifier},
        {"Shift+T", Qt::Key_T, Qt::ShiftModifier},
    };
    for (const auto &stray : strays) {
        // The key, then Return wherever the focus went; then whatever is
        // still open is cancelled by a click.
        EXPECT_FALSE(ask(certificate(CertificateProblem::SelfSigned), [&](QMessageBox *box) {
            QTest::keyClick(box->focusWidget(), stray.key, stray.modifiers);
            if (box->isVisible())
                QTest::keyClick(box->focusWidget(), Qt::Key_Return);
            if (box->isVisible())
                box->findChild<QPushButton *>(QStringLiteral("Cancel"))->click();
        })) << stray.what;
        EXPECT_TRUE(pinned().isEmpty()) << stray.what;
    }
    // Alt+T works once the user has turned to the question.
    EXPECT_TRUE(ask(certificate(CertificateProblem::SelfSigned), [](QMessageBox *box) {
        QApplication::setActiveWindow(box);
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        QTest::keyClick(box->focusWidget(), Qt::Key_T, Qt::AltModifier);
    }));
    EXPECT_EQ(pinned(), QByteArray(32, '\x5a'));
}

TEST_F(TrustQuestionTest, aChangedCertificateShowsBothFingerprints)
{
    const QByteArray old(32, '\x11');
    EXPECT_TRUE(ask(certificate(CertificateProblem::SelfSigned, old), [](QMessageBox *box) {
        auto *trust = box->findChild<QPushButton *>(QStringLiteral("Trust"));
        ASSERT_NE(trust, nullptr);
        EXPECT_EQ(trust->text(), QStringLiteral("Trust the new certificate"));
        trust->click();
    }));
    EXPECT_TRUE(shownText.startsWith(
        QLatin1String("The certificate of 127.0.0.90:8443 has changed since you trusted it. The new one is not "
                      "trusted: self-signed.")))
        << shownText.toStdString();
    const qsizetype oldAt = shownText.indexOf(QString::fromLatin1(old.toHex(':').toUpper()));
    const qsizetype newAt = shownText.indexOf(QString::fromLatin1(QByteArray(32, '\x5a').toHex(':').toUpper()));
    EXPECT_GE(oldAt, 0);
    EXPECT_GT(newAt, oldAt) << "the trusted one first, then the new";
    EXPECT_EQ(pinned(), QByteArray(32, '\x5a'));
}

TEST_F(TrustQuestionTest, aCertificateForAnotherNameOffersOnlyClose)
{
    for (const QByteArray &pin : {QByteArray(), QByteArray(32, '\x11')}) {
        PictureFetch::UntrustedCertificate c = certificate(CertificateProblem::SelfSigned, pin);
        c.reasons.add(CertificateProblem::WrongName);
        c.reasons.issuedFor = QStringList{QStringLiteral("camera.example")};
        c.reasons.connectedTo = c.host;
        EXPECT_FALSE(ask(c, [](QMessageBox *box) {
            EXPECT_EQ(box->findChild<QPushButton *>(QStringLiteral("Trust")), nullptr);
            EXPECT_EQ(box->buttons().size(), 1);
            QApplication::setActiveWindow(box);
            QTest::keyClick(box->focusWidget(), Qt::Key_T, Qt::AltModifier);
            auto *close = box->findChild<QPushButton *>(QStringLiteral("Close"));
            ASSERT_NE(close, nullptr);
            EXPECT_EQ(close->text(), QStringLiteral("Close"));
            close->click();
        }));
        EXPECT_TRUE(shownText.contains(QLatin1String("not trusted: issued for camera.example, not 127.0.0.90; "
                                                     "self-signed.")))
            << shownText.toStdString();
        EXPECT_FALSE(shownText.contains(QLatin1String("Trust this"))) << shownText.toStdString();
        EXPECT_FALSE(shownText.contains(QLatin1String("Trust the new"))) << shownText.toStdString();
    }
    EXPECT_TRUE(pinned().isEmpty());
}

TEST_F(TrustQuestionTest, trustingOnAFullListForgetsTheOldestAndSaysSo)
{
    CertificatePins full;
    for (qsizetype i = 0; i < CertificatePins::MaxPins; ++i)
        (void)full.trust(QStringLiteral("old%1.example").arg(i), 443, QByteArray(32, char(i)));
    full.save(settings);
    QStringList notices;
    ScopedSeam<NoticeBox::Handler> noticeBox{&NoticeBox::setHandler,
                                             [&](const QString &, const QString &text) { notices << text; }};
    const auto clickTrust = [](QMessageBox *box) { box->findChild<QPushButton *>(QStringLiteral("Trust"))->click(); };

    EXPECT_TRUE(ask(certificate(CertificateProblem::SelfSigned), clickTrust));
    const CertificatePins pins = CertificatePins::load(settings);
    EXPECT_EQ(pins.pins().size(), CertificatePins::MaxPins);
    EXPECT_EQ(pinned(), QByteArray(32, '\x5a'));
    EXPECT_TRUE(pins.pinFor(QStringLiteral("old0.example"), 443).isEmpty());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("old0.example:443"))) << notices[0].toStdString();

    // Trusting a new certificate of an address already in the list forgets none.
    PictureFetch::UntrustedCertificate changed = certificate(CertificateProblem::SelfSigned, QByteArray(32, '\x5a'));
    changed.sha256 = QByteArray(32, '\x6b');
    EXPECT_TRUE(ask(changed, clickTrust));
    EXPECT_EQ(pinned(), QByteArray(32, '\x6b'));
    EXPECT_EQ(CertificatePins::load(settings).pins().size(), CertificatePins::MaxPins);
    EXPECT_EQ(notices.size(), 1);
}

} // namespace
