#pragma once

#include "CamletGrid.h"
#include "CamletListModel.h"
#include "CatalogFile.h"
#include "CatalogFixture.h"
#include "CatalogTable.h"
#include "Categories.h"
#include "FlatButton.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TestApplication.h"
#include "TfrMain.h"

#include <QAction>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

// The main window on a configuration of its own: a temporary program folder
// with a catalogue in Data/, and the settings file under a temporary
// XDG_CONFIG_HOME. Tests drive the window through its actions and widgets,
// found by name, and read back what it shows and what it stored.
class MainWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        programFolder = dir.path() + u'/';
    }
    void TearDown() override { window.reset(); }

    // --- the configuration ---------------------------------------------------

    QString dataFolder() const { return programFolder + QStringLiteral("Data"); }
    void writeCatalog(const QList<FixtureCamlet> &camlets) { makeCatalog(dataFolder(), camlets); }
    // The options a returning user's store holds: the remembered category and,
    // unless left out, the splash switched off.
    static void returningUser(const QString &category, bool withSplashFlag = true)
    {
        Registry store;
        Registry::Key options = store.openKey(QString::fromLatin1(SettingsKeys::Options), true);
        options.writeString(QStringLiteral("Category"), category);
        if (withSplashFlag)
            options.writeBool(QStringLiteral("Splash"), false);
    }
    static void writeOption(const char *name, bool value)
    {
        Registry store;
        store.openKey(QString::fromLatin1(SettingsKeys::Options), true).writeBool(QLatin1String(name), value);
    }
    // The category the store remembers.
    static QString remembered()
    {
        Registry store;
        return store.openKey(QString::fromLatin1(SettingsKeys::Options), false).readString(QStringLiteral("Category"));
    }
    // The catalogue file, read beside the window's own table.
    CatalogFile catalogFile() const { return CatalogFile(dataFolder()); }
    QStringList stored(const QString &name) const { return catalogFile().row(name); }

    // --- the window ----------------------------------------------------------

    TfrMain &start()
    {
        window = std::make_unique<TfrMain>(ProgramPlaces::portable(programFolder));
        window->show();
        return *window;
    }

    template <class T> T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QAction *action(const char *name) const { return child<QAction>(name); }
    // Runs a command as its menu item, tool button or key does; none of them
    // reaches a disabled command, so a test that tries one has gone wrong.
    void triggerAction(const char *name) const
    {
        QAction *a = action(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name << " is disabled";
        a->trigger();
    }
    FlatButton *categoryButton(const char *name) const { return child<FlatButton>(name); }
    CamletGrid *grid() const { return child<CamletGrid>("Camlets"); }
    CamletListModel *model() const { return child<CamletListModel>("CamletsModel"); }

    // The names in the list, in its order.
    QStringList listed() const
    {
        QStringList names;
        CamletListModel *m = model();
        for (int i = 0; i < m->rowCount(); ++i)
            names << m->rowAt(i).name;
        return names;
    }
    // Makes the listed camlet of this name the current row, as a click on it does.
    void pick(const QString &name) const
    {
        const int row = listed().indexOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        grid()->setCurrentIndex(model()->index(row, CamletListModel::NameColumn));
        ASSERT_EQ(currentName(), name);
    }
    // The name of the row the list shows as current; empty without one.
    QString currentName() const
    {
        const QModelIndex current = grid()->currentIndex();
        return current.isValid() ? model()->rowAt(current.row()).name : QString();
    }
    // The category buttons drawn highlighted.
    QList<FlatButton *> highlighted() const
    {
        QList<FlatButton *> result;
        for (FlatButton *button : window->findChildren<FlatButton *>())
            if (button->faceColor() == QColor::fromRgb(FlatButton::HighlightColor))
                result << button;
        return result;
    }
    // The remembered key ("World" ... "Favourite") of the one highlighted
    // category button; empty when none or several are.
    QString shownCategory() const
    {
        const QList<FlatButton *> shown = highlighted();
        if (shown.size() != 1)
            return {};
        for (const Categories::Category &category : Categories::All)
            if (shown.first()->text() == QLatin1String(category.caption))
                return QString::fromLatin1(category.rememberedKey);
        return {};
    }

    // An edit the window has not posted or cancelled is in no file and on no
    // screen: these read the window's table itself, found by its name.
    const CatalogTable *table() const { return child<CatalogTable>("EasyTable1"); }
    bool browsing() const { return table()->state() == CatalogTable::State::Browse; }

    QTemporaryDir dir;
    QString programFolder;
    std::unique_ptr<TfrMain> window;
};
