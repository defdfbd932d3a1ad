#include "BandedPopupMenu.h"
#include "CamletGrid.h"
#include "CamletListModel.h"
#include "CatalogFixture.h"
#include "DesktopLinks.h"
#include "ErrorBox.h"
#include "FlatButton.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TfrMain.h"
#include "TfrSplash.h"
#include "TfrView.h"

#include "TestApplication.h"
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString key(const char *path)
{
    return QString::fromLatin1(path);
}

class MainWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        programFolder = dir.path() + u'/';
        makeCatalog(programFolder + QStringLiteral("Data"),
                    {
                        {QStringLiteral("Harbour"), QStringLiteral("World"), false, QStringLiteral("Norway")},
                        {QStringLiteral("Square"), QStringLiteral("World"), true, QStringLiteral("Italy"), true, true,
                         true, 255, QStringLiteral("www.square.example"), QStringLiteral("sq@example.org"),
                         QStringLiteral("A busy square")},
                        {QStringLiteral("otters"), QStringLiteral("Animals"), false, QStringLiteral("Germany")},
                        {QStringLiteral("Desk"), QStringLiteral("User Cams")},
                        {QStringLiteral("Garden"), QStringLiteral("User cams"), true},
                        {QStringLiteral("Sky"), QStringLiteral("Weather")},
                        {QStringLiteral("Nowhere"), QStringLiteral("Favorites"), false},
                        {QStringLiteral("Flagged elsewhere"), QStringLiteral("Favorites"), true},
                        {QStringLiteral("Crowd"), QStringLiteral("People"), false, QStringLiteral("Brazil")},
                    });
        ErrorBox::setHandler([this](const QString &text) { errors << text; });
        DesktopLinks::setOpener([this](const QString &address) { opened << address; });
    }
    void TearDown() override
    {
        ErrorBox::setHandler(nullptr);
        DesktopLinks::setOpener(nullptr);
    }

    // A store as a returning user leaves it: no splash, the given category.
    void returningUser(const QString &category, bool withSplashFlag = true)
    {
        Registry r;
        r.openKey(key(SettingsKeys::Options), true);
        r.writeString(QStringLiteral("Category"), category);
        if (withSplashFlag)
            r.writeBool(QStringLiteral("Splash"), false);
        r.closeKey();
    }
    std::unique_ptr<TfrMain> start()
    {
        auto w = std::make_unique<TfrMain>(programFolder);
        w->show();
        return w;
    }
    QString remembered()
    {
        Registry r;
        r.openKey(key(SettingsKeys::Options), false);
        return r.readString(QStringLiteral("Category"));
    }
    QStringList listedNames(TfrMain &w)
    {
        QStringList names;
        for (int i = 0; i < w.CamletsModel->rowCount(); ++i)
            names << w.CamletsModel->rowAt(i).name;
        return names;
    }
    QList<FlatButton *> highlighted(TfrMain &w)
    {
        QList<FlatButton *> result;
        for (FlatButton *b : {w.bWorld, w.bAnimals, w.bPeople, w.bSpace, w.bWeather, w.bUser, w.bFavourite})
            if (b->faceColor() == QColor::fromRgb(FlatButton::HighlightColor))
                result << b;
        return result;
    }

    QTemporaryDir dir;
    QString programFolder;
    QStringList errors;
    QStringList opened;
};

TEST_F(MainWindow, firstStartWritesTheDefaultsAndShowsTheSplash)
{
    bool splashSeen = false;
    QTimer::singleShot(300, [&] {
        auto *splash = qobject_cast<TfrSplash *>(QApplication::activeModalWidget());
        ASSERT_NE(splash, nullptr);
        splashSeen = true;
        EXPECT_FALSE(splash->bOK->isVisible());
        EXPECT_TRUE(splash->Timer->isActive());
        EXPECT_EQ(splash->Timer->interval(), 3000);
        EXPECT_EQ(splash->size(), QSize(275, 178));
        splash->TimerTimer(); // as if three seconds had passed
    });
    auto w = start();
    EXPECT_TRUE(splashSeen);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    SettingsFile file(SettingsFile::defaultPath());
    auto names = [&](const char *k) { return file.valueNames(key(k)).join(u','); };
    EXPECT_EQ(names(SettingsKeys::Options), QStringLiteral("Category,OnDelete,OnRemove,OnAdd,Splash"));
    EXPECT_EQ(names(SettingsKeys::Proxy), QStringLiteral("UseProxy,Server,Port,User,Password"));
    EXPECT_EQ(names(SettingsKeys::UserInformation), QStringLiteral("Name,Homepage,Email,ICQ"));
    EXPECT_EQ(names(SettingsKeys::Multimedia), QStringLiteral("Autosave,Directory,Mask,PlaySound,WavFile"));
    Registry r;
    r.openKey(key(SettingsKeys::Multimedia), false);
    EXPECT_EQ(r.readString(QStringLiteral("Mask")), QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"));
    EXPECT_FALSE(r.readBool(QStringLiteral("AutoSave")));
    r.openKey(key(SettingsKeys::UserInformation), false);
    EXPECT_EQ(r.readString(QStringLiteral("Name")), QStringLiteral("Glimmerscope user"));

    // The main window opens on the World category, 686 x 412 below its menu bar.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Glimmerscope"));
    EXPECT_EQ(w->centralWidget()->size(), QSize(686, 412));
    EXPECT_EQ(w->CurrentCategory, QStringLiteral("World"));
    EXPECT_EQ(highlighted(*w), QList<FlatButton *>{w->bWorld});
    EXPECT_EQ(listedNames(*w), (QStringList{QStringLiteral("Harbour"), QStringLiteral("Square")}));
}

TEST_F(MainWindow, secondStartWritesNothingUntilTheEnd)
{
    returningUser(QStringLiteral("Animals"));
    QFile store(SettingsFile::defaultPath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray before = store.readAll();
    store.close();
    {
        auto w = start();
        EXPECT_EQ(w->CurrentCategory, QStringLiteral("Animals"));
        ASSERT_TRUE(store.open(QIODevice::ReadOnly));
        EXPECT_EQ(store.readAll(), before);
        store.close();
        w->bWeatherClick();
    }
    EXPECT_EQ(remembered(), QStringLiteral("Weather"));
}

TEST_F(MainWindow, missingSplashFlagStopsStartUpBeforeTheCatalogue)
{
    returningUser(QStringLiteral("World"), false);
    auto w = start();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Failed to get data for 'Splash'")});
    EXPECT_FALSE(w->EasyTable1->isOpen());
    EXPECT_EQ(w->CamletsModel->rowCount(), 0);
    EXPECT_FALSE(w->ViewCamlet->isEnabled());
}

TEST_F(MainWindow, missingCatalogueIsReportedAndTheWindowStillRuns)
{
    returningUser(QStringLiteral("World"));
    QFile::remove(programFolder + QStringLiteral("Data/Glimdeck.sqlite"));
    auto w = start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("does not exist")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("Data/Glimdeck.sqlite")));
}

TEST_F(MainWindow, unknownRememberedCategorySelectsNothingAndIsWrittenBack)
{
    for (const char *text : {"Favorites", "User Cams", "world", ""}) {
        returningUser(QString::fromLatin1(text));
        {
            auto w = start();
            EXPECT_TRUE(highlighted(*w).isEmpty()) << text;
            EXPECT_EQ(w->CamletsModel->rowCount(), 9) << text;
        }
        EXPECT_EQ(remembered(), QString::fromLatin1(text));
    }
}

TEST_F(MainWindow, eachCategoryListsItsRowsAndHighlightsItsButton)
{
    returningUser(QStringLiteral("Favourite"));
    auto w = start();
    EXPECT_EQ(highlighted(*w), QList<FlatButton *>{w->bFavourite});

    struct Case
    {
        FlatButton *button;
        const char *key;
        QStringList names;
    };
    const Case cases[] = {
        {w->bWorld, "World", {QStringLiteral("Harbour"), QStringLiteral("Square")}},
        {w->bAnimals, "Animals", {QStringLiteral("otters")}},
        {w->bPeople, "People", {QStringLiteral("Crowd")}},
        {w->bSpace, "Space", {}},
        {w->bWeather, "Weather", {QStringLiteral("Sky")}},
        {w->bUser, "User", {QStringLiteral("Desk"), QStringLiteral("Garden")}},
        {w->bFavourite,
         "Favourite",
         {QStringLiteral("Flagged elsewhere"), QStringLiteral("Garden"), QStringLiteral("Square")}},
    };
    for (const Case &c : cases) {
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(w->CurrentCategory, QString::fromLatin1(c.key));
        EXPECT_EQ(highlighted(*w), QList<FlatButton *>{c.button}) << c.key;
        EXPECT_EQ(listedNames(*w), c.names) << c.key;
        EXPECT_EQ(w->lCategory->text(), QString::number(c.names.size())) << c.key;
        EXPECT_EQ(w->lTotal->text(), w->lCategory->text()) << c.key;
        EXPECT_EQ(w->ViewCamlet->isEnabled(), !c.names.isEmpty()) << c.key;
    }
}

TEST_F(MainWindow, emptyViewDisablesRowCommandsAndClearsTheDetails)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    w->Camlets->setCurrentIndex(w->CamletsModel->index(1, 0)); // Square has details
    ASSERT_FALSE(w->Description->text().isEmpty());
    w->bSpaceClick();
    for (QAction *a : {w->ViewCamlet, w->EditCamlet, w->DeleteCamlet, w->MoveCamlet})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w->SearchCamlet->isEnabled());
    EXPECT_TRUE(w->AddCamlet->isEnabled());
    EXPECT_TRUE(w->SiteURL->text().isEmpty());
    EXPECT_TRUE(w->EmailAddr->text().isEmpty());
    EXPECT_TRUE(w->Description->text().isEmpty());
    EXPECT_EQ(w->lCategory->text(), QStringLiteral("0"));
    EXPECT_EQ(w->lTotal->text(), QStringLiteral("0"));
    w->bWorldClick();
    for (QAction *a : {w->ViewCamlet, w->EditCamlet, w->DeleteCamlet, w->MoveCamlet})
        EXPECT_TRUE(a->isEnabled());
}

TEST_F(MainWindow, detailsAndLinksFollowTheCurrentRow)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    w->Camlets->setCurrentIndex(w->CamletsModel->index(1, 0)); // Square
    EXPECT_EQ(w->Description->text(), QStringLiteral("A busy square"));
    EXPECT_EQ(w->SiteURL->text(), QStringLiteral("www.square.example"));
    EXPECT_EQ(w->EmailAddr->text(), QStringLiteral("sq@example.org"));
    QTest::mouseClick(w->SiteURL, Qt::LeftButton);
    QTest::mouseClick(w->EmailAddr, Qt::LeftButton);
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("http://www.square.example"), QStringLiteral("mailto:sq@example.org")}));

    // The name is drawn with the row's own highlighting; other cells are plain.
    const QModelIndex name = w->CamletsModel->index(1, CamletListModel::NameColumn);
    const QFont font = name.data(Qt::FontRole).value<QFont>();
    EXPECT_TRUE(font.bold() && font.italic() && font.underline());
    EXPECT_EQ(name.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(w->CamletsModel->index(1, CamletListModel::CountryColumn).data(Qt::FontRole).isValid());
    EXPECT_FALSE(w->CamletsModel->index(0, CamletListModel::NameColumn).data(Qt::ForegroundRole).isValid());
}

TEST_F(MainWindow, headerClicksSortAndReverse)
{
    returningUser(QStringLiteral("Ignored"));
    auto w = start();
    QHeaderView *header = w->Camlets->horizontalHeader();
    auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    EXPECT_EQ(listedNames(*w).first(), QStringLiteral("Crowd"));
    EXPECT_EQ(listedNames(*w).indexOf(QStringLiteral("otters")), 6); // case is ignored: ... Nowhere, otters, Sky
    clickHeader(CamletListModel::NameColumn);
    EXPECT_EQ(listedNames(*w).first(), QStringLiteral("Square"));
    clickHeader(CamletListModel::CountryColumn);
    EXPECT_EQ(w->CamletsModel->rowAt(0).country, QStringLiteral("Brazil"));
    clickHeader(CamletListModel::CountryColumn);
    EXPECT_EQ(w->CamletsModel->rowAt(0).country, QStringLiteral("Norway"));
}

TEST_F(MainWindow, typingJumpsToTheFirstMatchingName)
{
    returningUser(QStringLiteral("Ignored"));
    auto w = start();
    w->Camlets->setFocus();
    QTest::keyClicks(w->Camlets, QStringLiteral("ot"));
    EXPECT_EQ(w->CamletsModel->rowAt(w->Camlets->currentIndex().row()).name, QStringLiteral("otters"));
    EXPECT_EQ(w->EasyTable1->fieldAsString(QStringLiteral("Name")), QStringLiteral("otters"));
}

TEST_F(MainWindow, rightPressOpensThePopupWithTheRowRules)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    w->CamletsMouseDown(Qt::RightButton, {}, QPoint(40, 10)); // on the header
    EXPECT_FALSE(w->PopupMenu->isVisible());

    w->Camlets->setCurrentIndex(w->CamletsModel->index(1, 0)); // Square, a favourite
    w->CamletsMouseDown(Qt::RightButton, {}, QPoint(40, 18 + 17));
    EXPECT_TRUE(w->PopupMenu->isVisible());
    EXPECT_TRUE(w->ViewCamlet1->isEnabled());
    EXPECT_FALSE(w->AddtoFavourites1->isEnabled());
    EXPECT_TRUE(w->RemovefromFavorites->isEnabled());
    w->PopupMenu->hide();

    w->CamletsMouseDown(Qt::RightButton, {}, QPoint(40, 200)); // far below the two rows
    for (QAction *a :
         {w->ViewCamlet1, w->DeleteCamlet1, w->EditCamlet1, w->Moveto1, w->AddtoFavourites1, w->RemovefromFavorites})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w->SearchCamlet1->isEnabled());
    EXPECT_TRUE(w->AddCamlet1->isEnabled());
    w->PopupMenu->hide();
}

TEST_F(MainWindow, ctrlDeleteRemovesTheCurrentRowAtOnce)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    w->Camlets->setCurrentIndex(w->CamletsModel->index(0, 0)); // Harbour
    QTest::keyClick(w->Camlets, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(listedNames(*w), QStringList{QStringLiteral("Square")});
    EXPECT_EQ(w->lCategory->text(), QStringLiteral("1"));
    EXPECT_FALSE(
        w->EasyTable1->lookup(QStringLiteral("Name"), QStringLiteral("Harbour"), QStringLiteral("ID")).isValid());
}

TEST_F(MainWindow, viewOpensOneViewerPerCaptionAndRaisesAnOpenOne)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    auto viewers = [] {
        QList<TfrView *> found;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TfrView *>(top); v && v->isVisible())
                found << v;
        return found;
    };
    w->Camlets->setCurrentIndex(w->CamletsModel->index(0, 0)); // Harbour
    const QPoint cell = w->Camlets->visualRect(w->CamletsModel->index(0, 0)).center();
    QTest::mouseClick(w->Camlets->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(w->Camlets->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(viewers().size(), 1) << errors.join(u'\n').toStdString();
    TfrView *harbour = viewers().first();
    EXPECT_EQ(harbour->windowTitle(), QStringLiteral("Harbour"));
    EXPECT_EQ(harbour->CamURL, QStringLiteral("http://127.0.0.1/Harbour.jpg"));

    harbour->setWindowState(Qt::WindowMinimized);
    w->ViewCamlet->trigger();
    ASSERT_EQ(viewers().size(), 1);
    EXPECT_FALSE(harbour->windowState() & Qt::WindowMinimized);

    w->Camlets->setCurrentIndex(w->CamletsModel->index(1, 0)); // Square
    w->ViewCamletClick();
    EXPECT_EQ(viewers().size(), 2);

    // A camlet named like another window brings that window forward instead.
    w->EasyTable1->edit();
    w->EasyTable1->setFieldValue(QStringLiteral("Name"), QStringLiteral("Glimmerscope"));
    w->EasyTable1->post();
    w->showMinimized();
    w->ViewCamletClick();
    EXPECT_EQ(viewers().size(), 2);
    EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);

    // The viewers go with the main window, after it has saved its state.
    QPointer<TfrView> open = harbour;
    w.reset();
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(remembered(), QStringLiteral("World"));
}

} // namespace
