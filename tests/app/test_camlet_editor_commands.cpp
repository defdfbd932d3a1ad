#include "CamletListModel.h"
#include "CatalogFixture.h"
#include "CatalogTable.h"
#include "ErrorBox.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TfrAdd.h"
#include "TfrMain.h"

#include "ScopedSeam.h"
#include "TestApplication.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Runs the step on the editor once it is up (modal); the returned timer goes
// when it has done so.
QTimer *withEditorLater(const std::function<void(TfrAdd *)> &step, QString *caption = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step, caption] {
        auto *editor = qobject_cast<TfrAdd *>(QApplication::activeModalWidget());
        if (!editor)
            return;
        timer->deleteLater();
        if (caption)
            *caption = editor->windowTitle();
        step(editor);
    });
    timer->start();
    return timer;
}

class CamletEditorCommands : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        programFolder = dir.path() + u'/';
        makeCatalog(programFolder + QStringLiteral("Data"), {{QStringLiteral("Harbour"), QStringLiteral("World")},
                                                             {QStringLiteral("otters"), QStringLiteral("Animals")}});
        {
            Registry store;
            Registry::Key options = store.openKey(QString::fromLatin1(SettingsKeys::Options), true);
            options.writeString(QStringLiteral("Category"), QStringLiteral("World"));
            options.writeBool(QStringLiteral("Splash"), false);
        }
        window = std::make_unique<TfrMain>(programFolder);
        window->show();
    }
    void TearDown() override { window.reset(); }

    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    // In the list's order, by name.
    QStringList listed() const
    {
        QStringList names;
        auto *model = window->findChild<CamletListModel *>(QStringLiteral("CamletsModel"));
        for (int i = 0; i < model->rowCount(); ++i)
            names << model->rowAt(i).name;
        return names;
    }

    QTemporaryDir dir;
    QString programFolder;
    QStringList errors;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
    std::unique_ptr<TfrMain> window;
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
            editor->findChild<QComboBox *>(QStringLiteral("Category"))->setCurrentIndex(0);
            editor->findChild<QPushButton *>(QStringLiteral("bOK_Add"))->click();
        },
        &caption);
    action("AddCamlet")->trigger();
    EXPECT_EQ(caption, QStringLiteral("Add Camlet"));
    EXPECT_TRUE(seen.isNull()); // destroyed once closed
    EXPECT_EQ(window->catalog()->state(), CatalogTable::State::Browse);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Beach"), QStringLiteral("Harbour")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(CamletEditorCommands, addFromThePopUpMenuCancelledLeavesNothing)
{
    withEditorLater([](TfrAdd *editor) {
        editor->findChild<QLineEdit *>(QStringLiteral("Name"))->setText(QStringLiteral("Never"));
        editor->findChild<QPushButton *>(QStringLiteral("bCancel_Add"))->click();
    });
    action("AddCamlet1")->trigger();
    EXPECT_EQ(window->catalog()->state(), CatalogTable::State::Browse);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Harbour")});
    EXPECT_FALSE(
        window->catalog()->lookup(QStringLiteral("Name"), QStringLiteral("Never"), QStringLiteral("ID")).isValid());
}

TEST_F(CamletEditorCommands, editChangesTheCurrentRowAndRefreshesTheCommands)
{
    QString caption;
    withEditorLater(
        [](TfrAdd *editor) {
            auto *name = editor->findChild<QLineEdit *>(QStringLiteral("Name"));
            EXPECT_EQ(name->text(), QStringLiteral("Harbour"));
            name->setText(QStringLiteral("Old harbour"));
            editor->findChild<QPushButton *>(QStringLiteral("bOK_Add"))->click();
        },
        &caption);
    action("EditCamlet1")->trigger();
    EXPECT_EQ(caption, QStringLiteral("Edit Camlet"));
    EXPECT_EQ(window->catalog()->state(), CatalogTable::State::Browse);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Old harbour")});
    EXPECT_TRUE(action("EditCamlet")->isEnabled());
}

TEST_F(CamletEditorCommands, editDoesNothingWhileItsMenuItemIsDisabled)
{
    // The Space view is empty: Edit is disabled, also for the pop-up's item.
    window->selectCategory(3);
    ASSERT_FALSE(action("EditCamlet")->isEnabled());
    // Every editor that comes up is noted and closed.
    QStringList editors;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&editors] {
        if (auto *editor = qobject_cast<TfrAdd *>(QApplication::activeModalWidget())) {
            editors << editor->windowTitle();
            editor->reject();
        }
    });
    answer.start();
    action("EditCamlet1")->trigger();
    // Add opens its editor at once: an editor Edit had opened, or asked for,
    // would have come up before it.
    action("AddCamlet1")->trigger();
    EXPECT_EQ(editors, QStringList{QStringLiteral("Add Camlet")});
    EXPECT_EQ(window->catalog()->state(), CatalogTable::State::Browse);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}
