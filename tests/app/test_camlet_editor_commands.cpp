/*
 * Runs the main window's Add and Edit commands against a catalogue of two rows, then checks what
 * the camlet editor shows and stores. The editor runs modally, so withEditorLater polls from a
 * timer that keeps running inside the editor's event loop; it fills in the fields and presses a
 * button. The triggering action returns only after the editor has closed. Only then are the list,
 * the stored file and the enabled commands checked.
 */
#include "ErrorBox.h"
#include "MainWindowTest.h"
#include "ScopedSeam.h"
#include "TfrAdd.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs the step on the editor once it is up (modal); the returned timer goes
// when it has done so.
QTimer *withEditorLater(const std::function<void(TfrAdd *)> &step, QString *caption = nullptr)
{
    // Polling every 10 ms, rather than firing a single zero-delay shot, allows for the editor
    // appearing only after the action has done some work.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step, caption] {
        // Until a TfrAdd is the active modal widget, each tick returns without doing anything.
        auto *editor = qobject_cast<TfrAdd *>(QApplication::activeModalWidget());
        if (!editor)
            return;
        // The timer is deleted only once an editor has been found. The caption is read before the
        // step may close the editor.
        timer->deleteLater();
        if (caption)
            *caption = editor->windowTitle();
        step(editor);
    });
    timer->start();
    return timer;
}

class CamletEditorCommands : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Harbour is the only row in World, the view the returning user starts on; otters sits in
        // Animals.
        writeCatalog({{QStringLiteral("Harbour"), QStringLiteral("World")},
                      {QStringLiteral("otters"), QStringLiteral("Animals")}});
        returningUser(QStringLiteral("World"));
        start();
    }

    QStringList errors;
    // Each error message the window would show is collected here instead, so a test can assert
    // that none arose.
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
};

} // namespace

TEST_F(CamletEditorCommands, addStoresANewCamletAndListsItInItsView)
{
    QString caption;
    QPointer<TfrAdd> seen;
    withEditorLater(
        [&seen](TfrAdd *editor) {
            seen = editor;
            editor->findChild<QLineEdit *>(QStringLiteral("PictureURL"))->setText(QStringLiteral("http://cam/new.jpg"));
            editor->findChild<QLineEdit *>(QStringLiteral("Name"))->setText(QStringLiteral("Beach"));
            // Index 0 of the Category box puts the new row in the World view being shown, where it
            // is listed beside Harbour.
            editor->findChild<QComboBox *>(QStringLiteral("Category"))->setCurrentIndex(0);
            editor->findChild<QPushButton *>(QStringLiteral("bOK_Add"))->click();
        },
        &caption);
    triggerAction("AddCamlet");
    EXPECT_EQ(caption, QStringLiteral("Add Camlet"));
    EXPECT_TRUE(seen.isNull()); // destroyed once closed
    EXPECT_TRUE(browsing());
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Beach"), QStringLiteral("Harbour")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(CamletEditorCommands, addFromThePopUpMenuCancelledLeavesNothing)
{
    withEditorLater([](TfrAdd *editor) {
        editor->findChild<QLineEdit *>(QStringLiteral("Name"))->setText(QStringLiteral("Never"));
        // Cancelling after a name was typed must store nothing, which the file check below
        // confirms.
        editor->findChild<QPushButton *>(QStringLiteral("bCancel_Add"))->click();
    });
    triggerAction("AddCamlet1");
    EXPECT_TRUE(browsing());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Harbour")});
    EXPECT_FALSE(catalogFile().contains(QStringLiteral("Never")));
}

TEST_F(CamletEditorCommands, editChangesTheCurrentRowAndRefreshesTheCommands)
{
    QString caption;
    withEditorLater(
        [](TfrAdd *editor) {
            auto *name = editor->findChild<QLineEdit *>(QStringLiteral("Name"));
            // The editor opens filled from the current row, here Harbour, the only World row.
            EXPECT_EQ(name->text(), QStringLiteral("Harbour"));
            name->setText(QStringLiteral("Old harbour"));
            editor->findChild<QPushButton *>(QStringLiteral("bOK_Add"))->click();
        },
        &caption);
    triggerAction("EditCamlet1");
    EXPECT_EQ(caption, QStringLiteral("Edit Camlet"));
    EXPECT_TRUE(browsing());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Old harbour")});
    EXPECT_TRUE(action("EditCamlet")->isEnabled());
}

TEST_F(CamletEditorCommands, editDoesNothingWhileItsMenuItemIsDisabled)
{
    // The Space view is empty: Edit is disabled, also for the pop-up's item.
    categoryButton("bSpace")->click();
    ASSERT_FALSE(action("EditCamlet")->isEnabled());
    // Every editor that comes up is noted and closed.
    QStringList editors;
    QTimer answer;
    answer.setInterval(10);
    // Unlike the single-use helper, this timer keeps closing every editor with reject, so a stray
    // editor cannot hang the test.
    QObject::connect(&answer, &QTimer::timeout, [&editors] {
        if (auto *editor = qobject_cast<TfrAdd *>(QApplication::activeModalWidget())) {
            editors << editor->windowTitle();
            editor->reject();
        }
    });
    answer.start();
    triggerAction("EditCamlet1");
    // Add opens its editor at once: an editor Edit had opened, or asked for,
    // would have come up before it.
    triggerAction("AddCamlet1");
    EXPECT_EQ(editors, QStringList{QStringLiteral("Add Camlet")});
    EXPECT_TRUE(browsing());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}
