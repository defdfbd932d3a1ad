#include "CatalogFile.h"
#include "CatalogFixture.h"
#include "CatalogTable.h"
#include "Categories.h"
#include "ErrorBox.h"
#include "HelpSystem.h"
#include "ScopedSeam.h"
#include "TestApplication.h"
#include "TfrMove.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MoveDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("Data"));
        makeCatalog(folder, {
                                {QStringLiteral("Harbour"), QStringLiteral("World")},
                                {QStringLiteral("Desk"), QStringLiteral("User Cams")},
                                {QStringLiteral("Garden"), QStringLiteral("Favorites"), true},
                                {QStringLiteral("Otters"), QStringLiteral("Animals"), true, QStringLiteral("Norway"),
                                 true, false, true, 255, QStringLiteral("www.otters.example"),
                                 QStringLiteral("o@example.org"), QStringLiteral("Otters at play")},
                            });
        table.open(folder, QStringLiteral("Glimdeck"));
        dialog = std::make_unique<TfrMove>(&table, [this](std::size_t category) {
            selections << QString::fromLatin1(Categories::All.at(category).rememberedKey);
        });
    }
    void TearDown() override { dialog.reset(); }

    // Opens the dialog on the named row as the Move command does: the row in
    // edit state, the dialog modal; `act` runs while it is up.
    int moveRow(const QString &name, const std::function<void(TfrMove &)> &act)
    {
        EXPECT_TRUE(CatalogFile::selectListed(table, name));
        table.edit();
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            act(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        const int result = dialog->exec();
        EXPECT_TRUE(ran);
        return result;
    }
    QComboBox *category() { return dialog->findChild<QComboBox *>(QStringLiteral("Category")); }
    QPushButton *button(const char *name) { return dialog->findChild<QPushButton *>(QLatin1String(name)); }
    QStringList rowValues(const QString &name)
    {
        CatalogTable fresh;
        fresh.open(folder, QStringLiteral("Glimdeck"));
        EXPECT_TRUE(CatalogFile::selectListed(fresh, name));
        QStringList values;
        for (const auto &field : CamletRecord::Fields)
            values << fresh.fieldAsString(QLatin1String(field.name));
        return values;
    }
    QString storedCategory(const QString &name) { return rowValues(name).at(CamletRecord::Category); }

    QTemporaryDir dir;
    QString folder;
    CatalogTable table;
    std::unique_ptr<TfrMove> dialog;
    QStringList errors;
    QStringList selections;
    QList<int> help;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
    ScopedSeam<HelpSystem::Handler> helpViewer{&HelpSystem::setHandler,
                                               [this](const QString &, int context) { help << context; }};
};

TEST_F(MoveDialog, looksAsDesigned)
{
    moveRow(QStringLiteral("Harbour"), [&](TfrMove &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Move Camlet"));
        EXPECT_EQ(d.size(), QSize(266, 90));
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Select another category:"));
        QStringList entries;
        for (int i = 0; i < category()->count(); ++i)
            entries << category()->itemText(i);
        EXPECT_EQ(entries,
                  (QStringList{QStringLiteral("World"), QStringLiteral("Animals"), QStringLiteral("People"),
                               QStringLiteral("Space"), QStringLiteral("Weather"), QStringLiteral("User cams")}));
        EXPECT_FALSE(category()->isEditable());
        // Screen readers find the list's label in its label relation.
        const auto labels = QAccessible::queryAccessibleInterface(category())->relations(QAccessible::Label);
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_EQ(labels.first().first->text(QAccessible::Name), QStringLiteral("Select another category:"));
        EXPECT_EQ(button("bOK")->geometry(), QRect(24, 61, 75, 25));
        EXPECT_EQ(button("bCancel")->geometry(), QRect(105, 61, 75, 25));
        EXPECT_EQ(button("bHelp")->geometry(), QRect(186, 61, 75, 25));
        EXPECT_TRUE(button("bOK")->isDefault());
    });
}

TEST_F(MoveDialog, userCamsRowOpensAsUserCamsInSmallCAndOkStoresThatSpelling)
{
    const int result = moveRow(QStringLiteral("Desk"), [&](TfrMove &) {
        EXPECT_EQ(category()->currentText(), QStringLiteral("User cams"));
        button("bOK")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(storedCategory(QStringLiteral("Desk")), QStringLiteral("User cams"));
    EXPECT_EQ(selections, QStringList{QStringLiteral("User")});
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MoveDialog, movingToAnimalsChangesOnlyTheCategoryAndShowsAnimals)
{
    QStringList expected = rowValues(QStringLiteral("Garden"));
    moveRow(QStringLiteral("Garden"), [&](TfrMove &) {
        EXPECT_EQ(category()->currentIndex(), -1); // "Favorites" is no entry
        category()->setCurrentIndex(category()->findText(QStringLiteral("Animals")));
        button("bOK")->click();
    });
    expected[CamletRecord::Category] = QStringLiteral("Animals");
    EXPECT_EQ(rowValues(QStringLiteral("Garden")), expected);
    EXPECT_EQ(selections, QStringList{QStringLiteral("Animals")});
}

TEST_F(MoveDialog, okWithoutAnEntryKeepsTheOldCategory)
{
    moveRow(QStringLiteral("Garden"), [&](TfrMove &) { button("bOK")->click(); });
    EXPECT_EQ(storedCategory(QStringLiteral("Garden")), QStringLiteral("Favorites"));
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
}

TEST_F(MoveDialog, sameCategoryAgainStoresItAndSelectsItsView)
{
    const QStringList before = rowValues(QStringLiteral("Otters"));
    moveRow(QStringLiteral("Otters"), [&](TfrMove &) {
        EXPECT_EQ(category()->currentText(), QStringLiteral("Animals"));
        QTest::keyClick(category(), Qt::Key_Return);
    });
    EXPECT_EQ(rowValues(QStringLiteral("Otters")), before);
    EXPECT_EQ(selections, QStringList{QStringLiteral("Animals")});
}

TEST_F(MoveDialog, cancelEscapeAndCloseBoxLeaveTheRowAsItWas)
{
    const std::function<void(TfrMove &)> ways[] = {
        [&](TfrMove &) { button("bCancel")->click(); },
        [&](TfrMove &d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [&](TfrMove &d) { d.close(); },
    };
    for (const auto &way : ways) {
        const int result = moveRow(QStringLiteral("Harbour"), [&](TfrMove &d) {
            category()->setCurrentIndex(category()->findText(QStringLiteral("Space")));
            way(d);
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(table.state(), CatalogTable::State::Browse);
        EXPECT_EQ(storedCategory(QStringLiteral("Harbour")), QStringLiteral("World"));
    }
    EXPECT_TRUE(selections.isEmpty());
}

TEST_F(MoveDialog, refusedStoreIsReportedClosesAndCancels)
{
    moveRow(QStringLiteral("Harbour"), [&](TfrMove &) {
        // Another hand removes the row while it is being edited.
        CatalogTable other;
        other.open(folder, QStringLiteral("Glimdeck"));
        ASSERT_TRUE(CatalogFile::selectListed(other, QStringLiteral("Harbour")));
        other.deleteRow(other.currentId());
        category()->setCurrentIndex(category()->findText(QStringLiteral("Space")));
        button("bOK")->click();
    });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("deleted"))) << errors.first().toStdString();
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
}

TEST_F(MoveDialog, helpOpensContextNineAndKeepsTheDialogOpen)
{
    moveRow(QStringLiteral("Harbour"), [&](TfrMove &d) {
        button("bHelp")->click();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        QTest::keyClick(&d, Qt::Key_F1);
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_EQ(help, (QList<int>{9, 9}));
}

TEST_F(MoveDialog, oneDialogServesSeveralMoves)
{
    moveRow(QStringLiteral("Harbour"), [&](TfrMove &) {
        category()->setCurrentIndex(category()->findText(QStringLiteral("Weather")));
        button("bOK")->click();
    });
    moveRow(QStringLiteral("Desk"), [&](TfrMove &) {
        EXPECT_EQ(category()->currentText(), QStringLiteral("User cams"));
        button("bOK")->click();
    });
    EXPECT_EQ(storedCategory(QStringLiteral("Harbour")), QStringLiteral("Weather"));
    EXPECT_EQ(selections, (QStringList{QStringLiteral("Weather"), QStringLiteral("User")}));
}

} // namespace
