#include "BrowseEdit.h"
#include "ErrorBox.h"
#include "HelpSystem.h"
#include "MainWindowTest.h"
#include "ModalStep.h"
#include "ProgramPlaces.h"
#include "ScopedSeam.h"
#include "TfrPreferences.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The main window of an installed program: the executable in usr/bin, the
// supplied files in usr/share/glimmerscope, the user's files in their data
// home.
class InstalledStart : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ProgramPlaces::Facts facts;
        facts.programFolder = dir.filePath(QStringLiteral("usr/bin"));
        facts.installedShare = true;
        facts.xdgDataHome = dir.filePath(QStringLiteral("home/data"));
        places = ProgramPlaces::from(facts);
        makeCatalog(supplied(), {{QStringLiteral("Harbour"), QStringLiteral("World")},
                                 {QStringLiteral("Lighthouse"), QStringLiteral("World")}});
        returningUser(QStringLiteral("World"));
        writeOption("OnAdd", false); // no question before adding to Favorites
    }
    QString supplied() const { return dir.filePath(QStringLiteral("usr/share/glimmerscope/Data")); }
    void startInstalled()
    {
        window = std::make_unique<TfrMain>(places);
        window->show();
    }
    void whenModal(std::function<void(QWidget *)> step) { ::whenModal(window.get(), std::move(step)); }

    ProgramPlaces places;
    QStringList errors;
    QStringList helpFiles;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
    ScopedSeam<HelpSystem::Handler> helpViewer{&HelpSystem::setHandler,
                                               [this](const QString &file, int) { helpFiles << file; }};
};

TEST_F(InstalledStart, theUserWorksOnTheirOwnCopyOfTheSuppliedCatalogueAndFindsItAgainAfterARestart)
{
    startInstalled();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Harbour"), QStringLiteral("Lighthouse")}));
    EXPECT_EQ(places.catalogFolder, dir.filePath(QStringLiteral("home/data/Glimmerscope")));
    const QStringList before = CatalogFile(supplied()).row(QStringLiteral("Harbour"));

    pick(QStringLiteral("Harbour"));
    triggerAction("AddtoFavourites1");
    const QStringList changed = CatalogFile(places.catalogFolder).row(QStringLiteral("Harbour"));
    EXPECT_NE(changed, before);
    EXPECT_EQ(CatalogFile(supplied()).row(QStringLiteral("Harbour")), before) << "the supplied table is not touched";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("usr/bin/Data"))));

    window.reset();
    startInstalled();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(CatalogFile(places.catalogFolder).row(QStringLiteral("Harbour")), changed);
    // The help comes with the program, not with the user's files.
    triggerAction("HelpTopics");
    ASSERT_EQ(helpFiles.size(), 1);
    EXPECT_EQ(helpFiles.first(), dir.filePath(QStringLiteral("usr/share/glimmerscope/Help/Glimmerscope.hlp")));
}

TEST_F(InstalledStart, withoutASuppliedCatalogueTheStartSaysWhereItLookedAndTheWindowRuns)
{
    QFile::remove(supplied() + QStringLiteral("/Glimdeck.sqlite"));
    startInstalled();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(supplied() + QStringLiteral("/Glimdeck.sqlite")))
        << errors.first().toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(model()->rowCount(), 0);
}

TEST_F(InstalledStart, anEmptyAutosaveFolderBecomesWebCamsImagesInTheUsersFolder)
{
    startInstalled();
    whenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<TfrPreferences *>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<BrowseEdit *>(QStringLiteral("dPictures"))->setText(QString());
        dialog->findChild<QPushButton *>(QStringLiteral("bOK"))->click();
    });
    triggerAction("Preferences");
    Registry store;
    EXPECT_EQ(
        store.openKey(QString::fromLatin1(SettingsKeys::Multimedia), false).readString(QStringLiteral("Directory")),
        dir.filePath(QStringLiteral("home/data/Glimmerscope/WebCams Images")));
}

} // namespace
