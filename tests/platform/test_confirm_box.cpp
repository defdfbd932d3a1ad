#include "ConfirmBox.h"
#include "ScopedSeam.h"
#include "TestApplication.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ConfirmBoxTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }

    // Asks with the real box; `answer` runs on the box while it is up.
    bool askAndAnswer(const QString &text, const std::function<void(QMessageBox &)> &answer)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            answer(*box);
        });
        const bool yes = ConfirmBox::ask(nullptr, text);
        EXPECT_TRUE(seen);
        return yes;
    }
};

TEST_F(ConfirmBoxTest, asksUnderConfirmWithAQuestionMarkYesAndNo)
{
    const QString text = QStringLiteral("Do you really want to delete '<b>Harbour</b>' Camlet?");
    const bool yes = askAndAnswer(text, [&](QMessageBox &box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Confirm"));
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        EXPECT_EQ(box.text(), text);
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        QStringList captions;
        for (QAbstractButton *b : box.buttons())
            captions << b->text();
        captions.sort();
        EXPECT_EQ(captions, (QStringList{QStringLiteral("&No"), QStringLiteral("&Yes")}));
        box.findChild<QPushButton *>(QStringLiteral("Yes"))->click();
    });
    EXPECT_TRUE(yes);
}

TEST_F(ConfirmBoxTest, noEscapeAndClosingAllAnswerNo)
{
    const std::function<void(QMessageBox &)> ways[] = {
        [](QMessageBox &box) { box.findChild<QPushButton *>(QStringLiteral("No"))->click(); },
        [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); },
        [](QMessageBox &box) { box.close(); },
    };
    for (const auto &way : ways)
        EXPECT_FALSE(askAndAnswer(QStringLiteral("Sure?"), way));
}

TEST_F(ConfirmBoxTest, enterAnswersYes)
{
    EXPECT_TRUE(askAndAnswer(QStringLiteral("Sure?"), [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); }));
}

TEST_F(ConfirmBoxTest, aHandlerAnswersInsteadOfTheBox)
{
    QStringList asked;
    ScopedSeam answers(&ConfirmBox::setHandler, [&](const QString &text) {
        asked << text;
        return text.endsWith(u'!');
    });
    EXPECT_TRUE(ConfirmBox::ask(nullptr, QStringLiteral("Go!")));
    EXPECT_FALSE(ConfirmBox::ask(nullptr, QStringLiteral("Go?")));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Go!"), QStringLiteral("Go?")}));
}

} // namespace
