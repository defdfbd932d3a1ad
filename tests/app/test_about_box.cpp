/*
 * Drives the combined start-up and About window in both of its modes. The start-up form hides OK
 * and closes only by its timer. The About form shows a default OK button and waits for it to be
 * pressed. In both modes, the site label hands the configured address to the desktop opener and
 * leaves the window open. The checks run from zero-delay timers so that they execute inside each
 * dialog's modal loop.
 */
#include "AboutData.h"
#include "DesktopLinks.h"
#include "TfrSplash.h"

#include "ScopedSeam.h"
#include "TestApplication.h"
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class AboutBox : public testing::Test
{
protected:
    // The suite needs one application object before any widget is made.
    static void SetUpTestSuite() { ensureTestApplication(); }

    // These helpers find children by object name, so renaming a widget in the form breaks them.
    static QPushButton *okButton(QWidget *w) { return w->findChild<QPushButton *>(QStringLiteral("bOK")); }
    static QTimer *timer(QWidget *w) { return w->findChild<QTimer *>(QStringLiteral("Timer")); }
    static QLabel *siteLink(QWidget *w) { return w->findChild<QLabel *>(QStringLiteral("Label4")); }

    // Each address the window passes to the opener installed by this fixture is appended here.
    QStringList opened;
    ScopedSeam<DesktopLinks::Opener> opener{&DesktopLinks::setOpener,
                                            [this](const QString &address) { opened << address; }};
};

TEST_F(AboutBox, theSiteAddressIsOneHttpHost)
{
    // StrictMode rejects a malformed address outright, so the checks below see an invalid URL
    // rather than a repaired one.
    const QUrl site(QString::fromLatin1(AboutData::WebSite), QUrl::StrictMode);
    EXPECT_TRUE(site.isValid());
    EXPECT_EQ(site.scheme(), QStringLiteral("http"));
    EXPECT_FALSE(site.host().isEmpty());
    EXPECT_TRUE(site.path().isEmpty() || site.path() == QStringLiteral("/"));
}

TEST_F(AboutBox, theStartUpFormHasNoOkButtonAndClosesByItsTimer)
{
    QElapsedTimer clock; // started before the window, whose timer runs from its creation
    clock.start();
    auto *splash = new TfrSplash(TfrSplash::Mode::Splash);
    QPointer<TfrSplash> guard(splash);
    bool checked = false;
    // A zero-delay timer fires once exec has started the modal loop, so the form is already
    // visible when these checks run.
    QTimer::singleShot(0, splash, [&] {
        checked = true;
        QTest::keyClick(splash, Qt::Key_Escape); // the timer alone closes it
        EXPECT_TRUE(splash->isVisible());
        EXPECT_FALSE(okButton(splash)->isVisible());
        EXPECT_TRUE(timer(splash)->isActive());
    });
    splash->exec(); // ends when the timer fires
    EXPECT_TRUE(checked);
    EXPECT_GE(clock.elapsed(), 2850); // a coarse timer may fire up to 5% early
    // The guard turns null if the form was deleted in the meantime, and deleting null does
    // nothing.
    delete guard.data();
}

TEST_F(AboutBox, theAboutFormShowsOkAndWaitsForIt)
{
    TfrSplash about(TfrSplash::Mode::About);
    bool clicked = false;
    QTimer::singleShot(0, &about, [&] {
        QPushButton *ok = okButton(&about);
        EXPECT_TRUE(ok->isVisible());
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        // A start-up form made after the About box closes by its time; the
        // About box, whose time would have run out first, is still open.
        TfrSplash splash(TfrSplash::Mode::Splash);
        QSignalSpy closed(&splash, &QDialog::finished);
        splash.show();
        EXPECT_TRUE(closed.wait(10'000));
        EXPECT_TRUE(about.isVisible());
        clicked = true;
        ok->click();
    });
    // Pressing OK still ends exec with Rejected.
    EXPECT_EQ(about.exec(), int(QDialog::Rejected));
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutBox, theSiteLinkOpensTheSiteAndLeavesTheWindowOpen)
{
    for (TfrSplash::Mode mode : {TfrSplash::Mode::Splash, TfrSplash::Mode::About}) {
        TfrSplash splash(mode);
        splash.show();
        QLabel *link = siteLink(&splash);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text(), QString::fromLatin1(AboutData::WebSite));
        // Plain text format makes the label show the address literally rather than interpret it as
        // markup.
        EXPECT_EQ(link->textFormat(), Qt::PlainText);
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_TRUE(splash.isVisible());
        EXPECT_EQ(okButton(&splash)->isVisible(), mode == TfrSplash::Mode::About);
    }
    // There is one address per mode, two in all, and each is the configured site.
    EXPECT_EQ(opened, QStringList(2, QString::fromLatin1(AboutData::WebSite)));
}

TEST_F(AboutBox, nothingOverlapsInTheWindow)
{
    TfrSplash about(TfrSplash::Mode::About);
    about.show();
    QList<QWidget *> shown;
    for (QWidget *child : about.findChildren<QWidget *>())
        if (child->isVisible())
            shown << child;
    // At least five visible children are required, so an empty or unbuilt form fails here instead
    // of passing the overlap checks trivially.
    ASSERT_GE(shown.size(), 5);
    for (QWidget *w : shown) {
        EXPECT_TRUE(about.rect().contains(w->geometry())) << w->objectName().toStdString();
        for (QWidget *other : shown)
            if (w != other) {
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << w->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
            }
    }
}

} // namespace
