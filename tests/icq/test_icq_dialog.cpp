#include "TfrICQ.h"

#include "TestApplication.h"
#include "TestHttpServer.h"
#include "Ticqpager.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The report a send ends with.
struct Box
{
    QString text;
    QString title;
    int shown = 0;
};

class IcqDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureTestApplication();
        QApplication::setApplicationName(QStringLiteral("Glimmerscope"));
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.setReply(TestHttpServer::Reply::http(200, "OK", {}, "sent"));
        dialog = std::make_unique<TfrICQ>();
        pager()->setHost(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    template <typename T> T *child(const char *name)
    {
        T *w = dialog->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    Ticqpager *pager() { return dialog->findChild<Ticqpager *>(QStringLiteral("icqpager")); }
    QLineEdit *edit(const char *name) { return child<QLineEdit>(name); }
    QPlainTextEdit *message() { return child<QPlainTextEdit>("MessageText"); }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }

    // Runs `press`, which sends, waits for the pager's outcome and answers
    // the report.
    Box sendAndAnswer(const std::function<void()> &press)
    {
        QSignalSpy finished(pager(), &Ticqpager::finished);
        press();
        EXPECT_TRUE(finished.wait(60'000));
        return answerReport();
    }
    // Answers with OK the message box that is up; returns its text and title.
    static Box answerReport()
    {
        Box box;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *mb = qobject_cast<QMessageBox *>(w);
            if (mb && mb->isVisible()) {
                ++box.shown;
                box.text = mb->text();
                box.title = mb->windowTitle();
                EXPECT_EQ(mb->textFormat(), Qt::PlainText);
                EXPECT_TRUE(mb->isModal());
                mb->button(QMessageBox::Ok)->click();
            }
        }
        return box;
    }

    TestHttpServer server;
    std::unique_ptr<TfrICQ> dialog;
};

TEST_F(IcqDialog, opensWithTheOwnerAndTheSender)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Send ICQ Message"));
    dialog->prepare(QStringLiteral("111"), QStringLiteral("me@example.org"), QStringLiteral("Joe's Cam"),
                    QStringLiteral("222"));
    EXPECT_EQ(child<QLabel>("lInfo")->text(), QStringLiteral("Sending ICQ message to 'Joe''s Cam' Camlet owner"));
    EXPECT_EQ(child<QLabel>("lInfo")->textFormat(), Qt::PlainText);
    EXPECT_EQ(edit("FromUIN")->text(), QStringLiteral("111"));
    EXPECT_EQ(edit("Frommail")->text(), QStringLiteral("me@example.org"));
    EXPECT_EQ(edit("ToUIN")->text(), QStringLiteral("222"));

    // The next owner's camlet, with no sender details in the settings and no
    // ICQ number of its own: nothing of the first stays.
    dialog->prepare(QString(), QString(), QStringLiteral("Cam"), QString());
    EXPECT_EQ(edit("FromUIN")->text(), QString());
    EXPECT_EQ(edit("Frommail")->text(), QString());
    EXPECT_EQ(edit("ToUIN")->text(), QString());
}

TEST_F(IcqDialog, sendCopiesEveryFieldReportsSuccessAndStaysOpen)
{
    dialog->prepare(QStringLiteral("111"), QStringLiteral("me@example.org"), QStringLiteral("Cam"),
                    QStringLiteral("222"));
    QTest::keyClicks(edit("Subj"), QStringLiteral("Hi & bye"));
    message()->setFocus();
    QTest::keyClicks(message(), QStringLiteral("first"));
    QTest::keyClick(message(), Qt::Key_Return);
    QTest::keyClicks(message(), QStringLiteral("second"));

    const Box box = sendAndAnswer([&] { button("bSend")->click(); });
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.text, QStringLiteral("ICQ message to 222 successfully sent"));
    EXPECT_EQ(box.title, QStringLiteral("Glimmerscope"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().startsWith(
        "GET /scripts/WWPMsg.dll?from=111&fromemail=me%40example.org&subject=Hi%20%26%20bye"
        "&body=first%0D%0Asecond&to=222&submit=send "))
        << server.requests().first().toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_EQ(edit("Subj")->text(), QStringLiteral("Hi & bye"));
    EXPECT_EQ(message()->toPlainText(), QStringLiteral("first\nsecond"));
}

TEST_F(IcqDialog, aFailedSendIsReportedAndTheDialogStaysOpen)
{
    server.setReply(TestHttpServer::Reply::http(500, "Internal Server Error"));
    dialog->prepare(QString(), QString(), QStringLiteral("Cam"), QStringLiteral("222"));
    const Box box = sendAndAnswer([&] { button("bSend")->click(); });
    EXPECT_EQ(box.text, QStringLiteral("ICQ message to 222 doesn't sent"));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(IcqDialog, anEmptyRecipientIsStillSent)
{
    dialog->prepare(QString(), QString(), QStringLiteral("Cam"), QString());
    const Box box = sendAndAnswer([&] { button("bSend")->click(); });
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(box.text, QStringLiteral("ICQ message to  successfully sent"));
}

TEST_F(IcqDialog, aSilentPagerEndsInFailureWithTheDialogDisabledMeanwhile)
{
    pager()->setTimeout(3000);
    dialog->prepare(QString(), QString(), QStringLiteral("Cam"), QStringLiteral("9"));
    bool enabledWhileSending = true;
    bool closedWhileSending = true;
    // Looked at when the request arrives, while the dialog waits for the answer.
    server.setScript([&](const QByteArray &) {
        enabledWhileSending = dialog->isEnabled();
        closedWhileSending = dialog->close(); // the close box
        return TestHttpServer::Reply::silence();
    });
    const Box box = sendAndAnswer([&] { button("bSend")->click(); });
    EXPECT_FALSE(enabledWhileSending);
    EXPECT_FALSE(closedWhileSending);
    EXPECT_EQ(box.text, QStringLiteral("ICQ message to 9 doesn't sent"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isEnabled());
}

TEST_F(IcqDialog, aSendDisablesTheDialogUntilItsReportAndGivesTheFocusBack)
{
    dialog->prepare(QString(), QString(), QStringLiteral("Cam"), QStringLiteral("7"));
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    message()->setFocus();
    QSignalSpy finished(pager(), &Ticqpager::finished);
    button("bSend")->click();
    EXPECT_FALSE(dialog->isEnabled());
    // Neither a second press nor typing reaches the dialog meanwhile.
    button("bSend")->click();
    QTest::keyClick(edit("ToUIN"), Qt::Key_5);
    EXPECT_EQ(edit("ToUIN")->text(), QStringLiteral("7"));
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_EQ(dialog->focusWidget(), message()); // where it returns from the report
    const Box box = answerReport();
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.text, QStringLiteral("ICQ message to 7 successfully sent"));
    // One press, one message: a send of its own comes next at the server.
    sendAndAnswer([&] { button("bSend")->click(); });
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(IcqDialog, destroyingTheDialogDuringASendEndsTheSendWithoutAReport)
{
    QTcpServer pagerHost;
    ASSERT_TRUE(pagerHost.listen(QHostAddress::LocalHost));
    pager()->setHost(QStringLiteral("127.0.0.1:%1").arg(pagerHost.serverPort()));
    pager()->setTimeout(60'000);
    dialog->prepare(QString(), QString(), QStringLiteral("Cam"), QStringLiteral("9"));
    button("bSend")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagerHost.hasPendingConnections(); }, 30'000));
    QTcpSocket *socket = pagerHost.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket->bytesAvailable() > 0; }, 30'000));
    QSignalSpy closed(socket, &QTcpSocket::disconnected);
    dialog.reset(); // as at the end of the program
    EXPECT_TRUE(closed.wait(30'000));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox *>(w) && w->isVisible()) << "a report after the dialog went";
}

TEST_F(IcqDialog, numberFieldsTakeOnlyDigitsAndBackspace)
{
    for (const char *name : {"ToUIN", "FromUIN"}) {
        QLineEdit *e = edit(name);
        e->clear();
        e->setFocus();
        QTest::keyClicks(e, QStringLiteral("1a -2Z3"));
        EXPECT_EQ(e->text(), QStringLiteral("123")) << name;
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), QStringLiteral("12")) << name;
    }
    QTest::keyClicks(edit("Frommail"), QStringLiteral("a-b c"));
    EXPECT_EQ(edit("Frommail")->text(), QStringLiteral("a-b c"));
}

TEST_F(IcqDialog, enterInTheMessageAddsALineElsewhereItSends)
{
    dialog->prepare(QString(), QString(), QStringLiteral("Cam"), QStringLiteral("5"));
    message()->setFocus();
    QTest::keyClicks(message(), QStringLiteral("a"));
    QTest::keyClick(message(), Qt::Key_Return);
    QTest::keyClicks(message(), QStringLiteral("b"));
    EXPECT_EQ(message()->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(server.connectionCount(), 0);

    edit("Subj")->setFocus();
    const Box box = sendAndAnswer([&] { QTest::keyClick(edit("Subj"), Qt::Key_Return); });
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(IcqDialog, cancelAndEscapeClose)
{
    button("bCancel")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), int(QDialog::Rejected));

    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    edit("Subj")->setFocus();
    QTest::keyClick(edit("Subj"), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(IcqDialog, aSecondOwnerGetsTheSubjectAndTextOfTheFirst)
{
    dialog->prepare(QStringLiteral("1"), QString(), QStringLiteral("First"), QStringLiteral("100"));
    QTest::keyClicks(edit("Subj"), QStringLiteral("Your cam"));
    QTest::keyClicks(message(), QStringLiteral("is great"));
    dialog->hide();

    QTimer::singleShot(0, dialog.get(), [this] {
        EXPECT_EQ(child<QLabel>("lInfo")->text(), QStringLiteral("Sending ICQ message to 'Second' Camlet owner"));
        EXPECT_EQ(edit("ToUIN")->text(), QStringLiteral("200"));
        EXPECT_EQ(edit("Subj")->text(), QStringLiteral("Your cam"));
        EXPECT_EQ(message()->toPlainText(), QStringLiteral("is great"));
        dialog->reject();
    });
    dialog->prepare(QStringLiteral("1"), QString(), QStringLiteral("Second"), QStringLiteral("200"));
    EXPECT_EQ(dialog->exec(), int(QDialog::Rejected));
}

} // namespace
