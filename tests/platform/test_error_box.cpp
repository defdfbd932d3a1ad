/*
 * Checks that ErrorBox::show puts up a modal critical box titled with the program name and shows
 * text full of markup as plain text; a zero-delay timer inspects the box and accepts it from
 * inside its own modal loop.
 */
#include "ErrorBox.h"
#include "TestApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(ErrorBoxTest, aMessageQuotingMarkupIsShownAsWritten)
{
    ensureTestApplication();
    const QString text = QStringLiteral("Cannot read <img src=/etc/hostname> \"<b>cams</b>.csv\"");
    bool seen = false;
    // The timer fires only once show's modal loop is turning, so the box is then the active modal
    // widget; accepting it lets show return, and seen proves the lambda ran.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Glimmerscope"));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->text(), text);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        box->accept();
    });
    ErrorBox::show(text);
    EXPECT_TRUE(seen);
}

} // namespace
