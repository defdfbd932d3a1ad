#include "BandedPopupMenu.h"
#include "CamletGrid.h"
#include "CamletListModel.h"
#include "CatalogFixture.h"
#include "DesktopLinks.h"
#include "ErrorBox.h"
#include "FlatButton.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TfrICQ.h"
#include "TfrMain.h"
#include "TfrSplash.h"
#include "TfrView.h"

#include "ScopedSeam.h"
#include "TestApplication.h"
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

QString key(const char *path)
{
    return QString::fromLatin1(path);
}

template <class T> T *child(QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The main window's widgets as a user finds them: by their names.
struct Seen
{
    explicit Seen(TfrMain &w)
        : Camlets(child<CamletGrid>(w, "Camlets")), CamletsModel(child<CamletListModel>(w, "CamletsModel")),
          EasyTable1(w.catalog()), Description(child<QLabel>(w, "Description")), SiteURL(child<QLabel>(w, "SiteURL")),
          EmailAddr(child<QLabel>(w, "EmailAddr")), lTotal(child<QLabel>(w, "lTotal")),
          lCategory(child<QLabel>(w, "lCategory")), PopupMenu(child<BandedPopupMenu>(w, "PopupMenu"))
    {
        for (const char *name : {"bWorld", "bAnimals", "bPeople", "bSpace", "bWeather", "bUser", "bFavourite"})
            buttons[name] = child<FlatButton>(w, name);
        for (const char *name : {"ViewCamlet", "SearchCamlet", "AddCamlet", "EditCamlet", "DeleteCamlet", "MoveCamlet",
                                 "ViewCamlet1", "SearchCamlet1", "AddCamlet1", "DeleteCamlet1", "EditCamlet1",
                                 "Moveto1", "AddtoFavourites1", "RemovefromFavorites"})
            actions[name] = child<QAction>(w, name);
    }
    CamletGrid *Camlets;
    CamletListModel *CamletsModel;
    CatalogTable *EasyTable1;
    QLabel *Description, *SiteURL, *EmailAddr, *lTotal, *lCategory;
    BandedPopupMenu *PopupMenu;
    std::map<std::string, FlatButton *> buttons;
    std::map<std::string, QAction *> actions;
    FlatButton *button(const char *name) { return buttons.at(name); }
    QAction *action(const char *name) { return actions.at(name); }
};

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
    }

    // A store as a returning user leaves it: no splash, the given category.
    void returningUser(const QString &category, bool withSplashFlag = true)
    {
        Registry store;
        Registry::Key r = store.openKey(key(SettingsKeys::Options), true);
        r.writeString(QStringLiteral("Category"), category);
        if (withSplashFlag)
            r.writeBool(QStringLiteral("Splash"), false);
    }
    std::unique_ptr<TfrMain> start()
    {
        auto w = std::make_unique<TfrMain>(programFolder);
        w->show();
        return w;
    }
    QString remembered()
    {
        Registry store;
        return store.openKey(key(SettingsKeys::Options), false).readString(QStringLiteral("Category"));
    }
    QStringList listedNames(TfrMain &w)
    {
        QStringList names;
        CamletListModel *model = Seen(w).CamletsModel;
        for (int i = 0; i < model->rowCount(); ++i)
            names << model->rowAt(i).name;
        return names;
    }
    QList<FlatButton *> highlighted(TfrMain &w)
    {
        QList<FlatButton *> result;
        Seen seen(w);
        for (const char *name : {"bWorld", "bAnimals", "bPeople", "bSpace", "bWeather", "bUser", "bFavourite"})
            if (seen.button(name)->faceColor() == QColor::fromRgb(FlatButton::HighlightColor))
                result << seen.button(name);
        return result;
    }

    QTemporaryDir dir;
    QString programFolder;
    QStringList errors;
    QStringList opened;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
    ScopedSeam<DesktopLinks::Opener> opener{&DesktopLinks::setOpener,
                                            [this](const QString &address) { opened << address; }};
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
    Seen ui(*w);
    EXPECT_TRUE(splashSeen);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    SettingsFile file(SettingsFile::defaultPath());
    auto names = [&](const char *k) { return file.valueNames(key(k)).join(u','); };
    EXPECT_EQ(names(SettingsKeys::Options), QStringLiteral("Category,OnDelete,OnRemove,OnAdd,Splash"));
    EXPECT_EQ(names(SettingsKeys::Proxy), QStringLiteral("UseProxy,Server,Port,User,Password"));
    EXPECT_EQ(names(SettingsKeys::UserInformation), QStringLiteral("Name,Homepage,Email,ICQ"));
    EXPECT_EQ(names(SettingsKeys::Multimedia), QStringLiteral("Autosave,Directory,Mask,PlaySound,WavFile"));
    Registry store;
    Registry::Key r = store.openKey(key(SettingsKeys::Multimedia), false);
    EXPECT_EQ(r.readString(QStringLiteral("Mask")), QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"));
    EXPECT_FALSE(r.readBool(QStringLiteral("AutoSave")));
    r = store.openKey(key(SettingsKeys::UserInformation), false);
    EXPECT_EQ(r.readString(QStringLiteral("Name")), QStringLiteral("Glimmerscope user"));

    // The main window opens on the World category, 686 x 412 below its menu bar.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Glimmerscope"));
    EXPECT_EQ(w->centralWidget()->size(), QSize(686, 412));
    EXPECT_EQ(w->currentCategory(), QStringLiteral("World"));
    EXPECT_EQ(highlighted(*w), QList<FlatButton *>{ui.button("bWorld")});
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
        Seen ui(*w);
        EXPECT_EQ(w->currentCategory(), QStringLiteral("Animals"));
        ASSERT_TRUE(store.open(QIODevice::ReadOnly));
        EXPECT_EQ(store.readAll(), before);
        store.close();
        ui.button("bWeather")->click();
    }
    EXPECT_EQ(remembered(), QStringLiteral("Weather"));
}

TEST_F(MainWindow, missingSplashFlagStopsStartUpBeforeTheCatalogue)
{
    returningUser(QStringLiteral("World"), false);
    auto w = start();
    Seen ui(*w);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Failed to get data for 'Splash'")});
    EXPECT_FALSE(ui.EasyTable1->isOpen());
    EXPECT_EQ(ui.CamletsModel->rowCount(), 0);
    EXPECT_FALSE(ui.action("ViewCamlet")->isEnabled());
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
            Seen ui(*w);
            EXPECT_TRUE(highlighted(*w).isEmpty()) << text;
            EXPECT_EQ(ui.CamletsModel->rowCount(), 9) << text;
        }
        EXPECT_EQ(remembered(), QString::fromLatin1(text));
    }
}

TEST_F(MainWindow, eachCategoryListsItsRowsAndHighlightsItsButton)
{
    returningUser(QStringLiteral("Favourite"));
    auto w = start();
    Seen ui(*w);
    EXPECT_EQ(highlighted(*w), QList<FlatButton *>{ui.button("bFavourite")});

    struct Case
    {
        FlatButton *button;
        const char *key;
        QStringList names;
    };
    const Case cases[] = {
        {ui.button("bWorld"), "World", {QStringLiteral("Harbour"), QStringLiteral("Square")}},
        {ui.button("bAnimals"), "Animals", {QStringLiteral("otters")}},
        {ui.button("bPeople"), "People", {QStringLiteral("Crowd")}},
        {ui.button("bSpace"), "Space", {}},
        {ui.button("bWeather"), "Weather", {QStringLiteral("Sky")}},
        {ui.button("bUser"), "User", {QStringLiteral("Desk"), QStringLiteral("Garden")}},
        {ui.button("bFavourite"),
         "Favourite",
         {QStringLiteral("Flagged elsewhere"), QStringLiteral("Garden"), QStringLiteral("Square")}},
    };
    for (const Case &c : cases) {
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(w->currentCategory(), QString::fromLatin1(c.key));
        EXPECT_EQ(highlighted(*w), QList<FlatButton *>{c.button}) << c.key;
        EXPECT_EQ(listedNames(*w), c.names) << c.key;
        EXPECT_EQ(ui.lCategory->text(), QString::number(c.names.size())) << c.key;
        EXPECT_EQ(ui.lTotal->text(), ui.lCategory->text()) << c.key;
        EXPECT_EQ(ui.action("ViewCamlet")->isEnabled(), !c.names.isEmpty()) << c.key;
    }
}

TEST_F(MainWindow, emptyViewDisablesRowCommandsAndClearsTheDetails)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    Seen ui(*w);
    ui.Camlets->setCurrentIndex(ui.CamletsModel->index(1, 0)); // Square has details
    ASSERT_FALSE(ui.Description->text().isEmpty());
    ui.button("bSpace")->click();
    for (QAction *a :
         {ui.action("ViewCamlet"), ui.action("EditCamlet"), ui.action("DeleteCamlet"), ui.action("MoveCamlet")})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(ui.action("SearchCamlet")->isEnabled());
    EXPECT_TRUE(ui.action("AddCamlet")->isEnabled());
    EXPECT_TRUE(ui.SiteURL->text().isEmpty());
    EXPECT_TRUE(ui.EmailAddr->text().isEmpty());
    EXPECT_TRUE(ui.Description->text().isEmpty());
    EXPECT_EQ(ui.lCategory->text(), QStringLiteral("0"));
    EXPECT_EQ(ui.lTotal->text(), QStringLiteral("0"));
    ui.button("bWorld")->click();
    for (QAction *a :
         {ui.action("ViewCamlet"), ui.action("EditCamlet"), ui.action("DeleteCamlet"), ui.action("MoveCamlet")})
        EXPECT_TRUE(a->isEnabled());
}

TEST_F(MainWindow, detailsAndLinksFollowTheCurrentRow)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    Seen ui(*w);
    ui.Camlets->setCurrentIndex(ui.CamletsModel->index(1, 0)); // Square
    EXPECT_EQ(ui.Description->text(), QStringLiteral("A busy square"));
    EXPECT_EQ(ui.SiteURL->text(), QStringLiteral("www.square.example"));
    EXPECT_EQ(ui.EmailAddr->text(), QStringLiteral("sq@example.org"));
    QTest::mouseClick(ui.SiteURL, Qt::LeftButton);
    QTest::mouseClick(ui.EmailAddr, Qt::LeftButton);
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("http://www.square.example"), QStringLiteral("mailto:sq@example.org")}));

    // The name is drawn with the row's own highlighting; other cells are plain.
    const QModelIndex name = ui.CamletsModel->index(1, CamletListModel::NameColumn);
    const QFont font = name.data(Qt::FontRole).value<QFont>();
    EXPECT_TRUE(font.bold() && font.italic() && font.underline());
    EXPECT_EQ(name.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(ui.CamletsModel->index(1, CamletListModel::CountryColumn).data(Qt::FontRole).isValid());
    EXPECT_FALSE(ui.CamletsModel->index(0, CamletListModel::NameColumn).data(Qt::ForegroundRole).isValid());

    // On screen the current row keeps the name's own red on the selection colour.
    const QImage shot = ui.Camlets->viewport()->grab(ui.Camlets->visualRect(name)).toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 10) << "the current row's name is not drawn in its own colour";
}

TEST_F(MainWindow, pickingTheShownCategoryAgainLeavesTheViewAsItWas)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    Seen ui(*w);
    ui.Camlets->setCurrentIndex(ui.CamletsModel->index(1, 0)); // Square
    QTest::mouseClick(ui.button("bWorld"), Qt::LeftButton);
    EXPECT_EQ(ui.Camlets->currentIndex().row(), 1);
    EXPECT_EQ(ui.Description->text(), QStringLiteral("A busy square"));
    // Another category starts on its first row.
    QTest::mouseClick(ui.button("bFavourite"), Qt::LeftButton);
    EXPECT_EQ(ui.Camlets->currentIndex().row(), 0);
}

TEST_F(MainWindow, headerClicksSortAndReverse)
{
    returningUser(QStringLiteral("Ignored"));
    auto w = start();
    Seen ui(*w);
    QHeaderView *header = ui.Camlets->horizontalHeader();
    auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    EXPECT_EQ(listedNames(*w).first(), QStringLiteral("Crowd"));
    EXPECT_EQ(listedNames(*w).indexOf(QStringLiteral("otters")), 6); // case is ignored: ... Nowhere, otters, Sky
    clickHeader(CamletListModel::NameColumn);
    EXPECT_EQ(listedNames(*w).first(), QStringLiteral("Square"));
    clickHeader(CamletListModel::CountryColumn);
    EXPECT_EQ(ui.CamletsModel->rowAt(0).country, QStringLiteral("Brazil"));
    clickHeader(CamletListModel::CountryColumn);
    EXPECT_EQ(ui.CamletsModel->rowAt(0).country, QStringLiteral("Norway"));
}

TEST_F(MainWindow, typingJumpsToTheFirstMatchingName)
{
    returningUser(QStringLiteral("Ignored"));
    auto w = start();
    Seen ui(*w);
    ui.Camlets->setFocus();
    QTest::keyClicks(ui.Camlets, QStringLiteral("ot"));
    EXPECT_EQ(ui.CamletsModel->rowAt(ui.Camlets->currentIndex().row()).name, QStringLiteral("otters"));
    EXPECT_EQ(ui.EasyTable1->fieldAsString(QStringLiteral("Name")), QStringLiteral("otters"));
}

TEST_F(MainWindow, rightPressOpensThePopupWithTheRowRules)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    Seen ui(*w);
    Q_EMIT ui.Camlets->mousePressed(Qt::RightButton, {}, QPoint(40, 10)); // on the header
    EXPECT_FALSE(ui.PopupMenu->isVisible());

    ui.Camlets->setCurrentIndex(ui.CamletsModel->index(1, 0)); // Square, a favourite
    Q_EMIT ui.Camlets->mousePressed(Qt::RightButton, {}, QPoint(40, 18 + 17));
    EXPECT_TRUE(ui.PopupMenu->isVisible());
    EXPECT_TRUE(ui.action("ViewCamlet1")->isEnabled());
    EXPECT_FALSE(ui.action("AddtoFavourites1")->isEnabled());
    EXPECT_TRUE(ui.action("RemovefromFavorites")->isEnabled());
    ui.PopupMenu->hide();

    Q_EMIT ui.Camlets->mousePressed(Qt::RightButton, {}, QPoint(40, 200)); // far below the two rows
    for (QAction *a : {ui.action("ViewCamlet1"), ui.action("DeleteCamlet1"), ui.action("EditCamlet1"),
                       ui.action("Moveto1"), ui.action("AddtoFavourites1"), ui.action("RemovefromFavorites")})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(ui.action("SearchCamlet1")->isEnabled());
    EXPECT_TRUE(ui.action("AddCamlet1")->isEnabled());
    ui.PopupMenu->hide();
}

TEST_F(MainWindow, ctrlDeleteRemovesTheCurrentRowAtOnce)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    Seen ui(*w);
    ui.Camlets->setCurrentIndex(ui.CamletsModel->index(0, 0)); // Harbour
    QTest::keyClick(ui.Camlets, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(listedNames(*w), QStringList{QStringLiteral("Square")});
    EXPECT_EQ(ui.lCategory->text(), QStringLiteral("1"));
    EXPECT_FALSE(
        ui.EasyTable1->lookup(QStringLiteral("Name"), QStringLiteral("Harbour"), QStringLiteral("ID")).isValid());
}

TEST_F(MainWindow, viewOpensOneViewerPerCaptionAndRaisesAnOpenOne)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    Seen ui(*w);
    auto viewers = [] {
        QList<TfrView *> found;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TfrView *>(top); v && v->isVisible())
                found << v;
        return found;
    };
    ui.Camlets->setCurrentIndex(ui.CamletsModel->index(0, 0)); // Harbour
    const QPoint cell = ui.Camlets->visualRect(ui.CamletsModel->index(0, 0)).center();
    QTest::mouseClick(ui.Camlets->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(ui.Camlets->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(viewers().size(), 1) << errors.join(u'\n').toStdString();
    TfrView *harbour = viewers().first();
    EXPECT_EQ(harbour->windowTitle(), QStringLiteral("Harbour"));

    harbour->setWindowState(Qt::WindowMinimized);
    ui.action("ViewCamlet")->trigger();
    ASSERT_EQ(viewers().size(), 1);
    EXPECT_FALSE(harbour->windowState() & Qt::WindowMinimized);

    ui.Camlets->setCurrentIndex(ui.CamletsModel->index(1, 0)); // Square
    ui.action("ViewCamlet")->trigger();
    EXPECT_EQ(viewers().size(), 2);

    // A camlet named like another window brings that window forward instead.
    ui.EasyTable1->edit();
    ui.EasyTable1->setFieldValue(QStringLiteral("Name"), QStringLiteral("Glimmerscope"));
    ui.EasyTable1->post();
    w->showMinimized();
    ui.action("ViewCamlet")->trigger();
    EXPECT_EQ(viewers().size(), 2);
    EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);

    // The viewers go with the main window, after it has saved its state.
    QPointer<TfrView> open = harbour;
    w.reset();
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(remembered(), QStringLiteral("World"));
}

TEST_F(MainWindow, viewersShareTheOneSendIcqDialogOfTheRun)
{
    returningUser(QStringLiteral("World"));
    auto w = start();
    auto *icq = new TfrICQ(w.get());
    w->setIcqDialog(icq);
    Seen ui(*w);
    ui.Camlets->setCurrentIndex(ui.CamletsModel->index(0, 0)); // Harbour
    ui.EasyTable1->edit();
    ui.EasyTable1->setFieldValue(QStringLiteral("Icq"), 4242);
    ui.EasyTable1->post();
    ui.action("ViewCamlet")->trigger();
    TfrView *viewer = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<TfrView *>(top); v && v->windowTitle() == QStringLiteral("Harbour"))
            viewer = v;
    ASSERT_NE(viewer, nullptr);

    QString info, to;
    QTimer::singleShot(0, icq, [&] {
        info = child<QLabel>(*icq, "lInfo")->text();
        to = child<QLineEdit>(*icq, "ToUIN")->text();
        icq->reject();
    });
    child<QAction>(*viewer, "SendICQ")->trigger();
    EXPECT_EQ(info, QStringLiteral("Sending ICQ message to 'Harbour' Camlet owner"));
    EXPECT_EQ(to, QStringLiteral("4242"));
}

} // namespace
