#include "BandedPopupMenu.h"
#include "DesktopLinks.h"
#include "ErrorBox.h"
#include "MainWindowTest.h"
#include "ScopedSeam.h"
#include "SettingsFile.h"
#include "SqliteDatabase.h"
#include "TfrICQ.h"
#include "TfrSplash.h"
#include "TfrView.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QString key(const char *path)
{
    return QString::fromLatin1(path);
}

class MainWindow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        writeCatalog({
            {QStringLiteral("Harbour"), QStringLiteral("World"), false, QStringLiteral("Norway")},
            {QStringLiteral("Square"), QStringLiteral("World"), true, QStringLiteral("Italy"), true, true, true, 255,
             QStringLiteral("www.square.example"), QStringLiteral("sq@example.org"), QStringLiteral("A busy square")},
            {QStringLiteral("otters"), QStringLiteral("Animals"), false, QStringLiteral("Germany")},
            {QStringLiteral("Desk"), QStringLiteral("User Cams")},
            {QStringLiteral("Garden"), QStringLiteral("User cams"), true},
            {QStringLiteral("Sky"), QStringLiteral("Weather")},
            {QStringLiteral("Nowhere"), QStringLiteral("Favorites"), false},
            {QStringLiteral("Flagged elsewhere"), QStringLiteral("Favorites"), true},
            {QStringLiteral("Crowd"), QStringLiteral("People"), false, QStringLiteral("Brazil")},
        });
    }

    QLabel *label(const char *name) const { return child<QLabel>(name); }
    // The visible viewers, in the order of the application's windows.
    static QList<TfrView *> viewers()
    {
        QList<TfrView *> found;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TfrView *>(top); v && v->isVisible())
                found << v;
        return found;
    }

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
        auto *ok = splash->findChild<QPushButton *>(QStringLiteral("bOK"));
        auto *timer = splash->findChild<QTimer *>(QStringLiteral("Timer"));
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(timer, nullptr);
        EXPECT_FALSE(ok->isVisible());
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 3000);
        EXPECT_EQ(splash->size(), QSize(275, 178));
        timer->start(0); // as if three seconds had passed
    });
    start();
    EXPECT_TRUE(splashSeen);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    SettingsFile file(SettingsFile::defaultPath());
    auto names = [&](const char *k) { return file.valueNames(key(k)).join(u','); };
    EXPECT_EQ(names(SettingsKeys::Options),
              QStringLiteral("Category,OnDelete,OnRemove,OnAdd,Splash,KeepTrying,WallPlaces,TrustedCertificates"));
    EXPECT_EQ(names(SettingsKeys::Proxy), QStringLiteral("UseProxy,Server,Port,User,Password"));
    EXPECT_EQ(names(SettingsKeys::UserInformation), QStringLiteral("Name,Homepage,Email,ICQ"));
    EXPECT_EQ(names(SettingsKeys::Multimedia),
              QStringLiteral("Autosave,Directory,Mask,PlaySound,WavFile,SaveChangedOnly,LimitFolder,KeepDays,"
                             "KeepMegabytes"));
    Registry store;
    Registry::Key r = store.openKey(key(SettingsKeys::Multimedia), false);
    EXPECT_EQ(r.readString(QStringLiteral("Mask")), QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"));
    EXPECT_FALSE(r.readBool(QStringLiteral("AutoSave")));
    r = store.openKey(key(SettingsKeys::UserInformation), false);
    EXPECT_EQ(r.readString(QStringLiteral("Name")), QStringLiteral("Glimmerscope user"));

    // The main window opens on the World category, 686 x 412 below its menu bar.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Glimmerscope"));
    EXPECT_EQ(window->centralWidget()->size(), QSize(686, 412));
    EXPECT_EQ(shownCategory(), QStringLiteral("World"));
    EXPECT_EQ(highlighted(), QList<FlatButton *>{categoryButton("bWorld")});
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Harbour"), QStringLiteral("Square")}));
}

TEST_F(MainWindow, secondStartWritesNothingUntilTheEnd)
{
    returningUser(QStringLiteral("Animals"));
    QFile store(SettingsFile::defaultPath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray before = store.readAll();
    store.close();
    start();
    EXPECT_EQ(shownCategory(), QStringLiteral("Animals"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_EQ(store.readAll(), before);
    store.close();
    categoryButton("bWeather")->click();
    window.reset();
    EXPECT_EQ(remembered(), QStringLiteral("Weather"));
}

TEST_F(MainWindow, missingSplashFlagStopsStartUpBeforeTheCatalogue)
{
    returningUser(QStringLiteral("World"), false);
    start();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Failed to get data for 'Splash'")});
    EXPECT_FALSE(table()->isOpen());
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_FALSE(action("ViewCamlet")->isEnabled());
}

TEST_F(MainWindow, aSplashSettingOfAnotherTypeReadsAsItsDefaultAndTheCatalogueStillOpens)
{
    returningUser(QStringLiteral("World"));
    {
        SqliteDatabase db(SettingsFile::defaultPath(), SqliteDatabase::Mode::ReadWriteExisting);
        db.exec("UPDATE entries SET (type, data) = (1, 'abc') WHERE folded = 'splash'");
    }
    // The default shows the splash; its time runs out at once.
    bool splashSeen = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *splash = qobject_cast<TfrSplash *>(QApplication::activeModalWidget())) {
            splashSeen = true;
            splash->findChild<QTimer *>(QStringLiteral("Timer"))->start(0);
        }
    });
    closer.start(10);
    start();
    EXPECT_TRUE(splashSeen);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QLatin1String("'Splash'"))) << errors.first().toStdString();
    EXPECT_TRUE(table()->isOpen());
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Harbour"), QStringLiteral("Square")}));
}

TEST_F(MainWindow, textSettingsOfAnotherTypeAreNamedInOneMessageAndTheWindowStillRuns)
{
    returningUser(QStringLiteral("World"));
    {
        Registry store;
        Registry::Key options = store.openKey(QString::fromLatin1(SettingsKeys::Options), true);
        options.writeBool(QStringLiteral("WallPlaces"), true);
        options.writeBool(QStringLiteral("TrustedCertificates"), true);
    }
    start();
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors.first().contains(QLatin1String("'WallPlaces', 'TrustedCertificates'")))
        << errors.first().toStdString();
    EXPECT_TRUE(table()->isOpen());
}

TEST_F(MainWindow, missingCatalogueIsReportedAndTheWindowStillRuns)
{
    returningUser(QStringLiteral("World"));
    QFile::remove(programFolder + QStringLiteral("Data/Glimdeck.sqlite"));
    start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("does not exist")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("Data/Glimdeck.sqlite")));
}

TEST_F(MainWindow, unknownRememberedCategorySelectsNothingAndIsWrittenBack)
{
    for (const char *text : {"Favorites", "User Cams", "world", ""}) {
        returningUser(QString::fromLatin1(text));
        start();
        EXPECT_TRUE(highlighted().isEmpty()) << text;
        EXPECT_EQ(model()->rowCount(), 9) << text;
        window.reset();
        EXPECT_EQ(remembered(), QString::fromLatin1(text));
    }
}

TEST_F(MainWindow, eachCategoryListsItsRowsAndHighlightsItsButton)
{
    returningUser(QStringLiteral("Favourite"));
    start();
    EXPECT_EQ(highlighted(), QList<FlatButton *>{categoryButton("bFavourite")});

    struct Case
    {
        FlatButton *button;
        const char *key;
        QStringList names;
    };
    const Case cases[] = {
        {categoryButton("bWorld"), "World", {QStringLiteral("Harbour"), QStringLiteral("Square")}},
        {categoryButton("bAnimals"), "Animals", {QStringLiteral("otters")}},
        {categoryButton("bPeople"), "People", {QStringLiteral("Crowd")}},
        {categoryButton("bSpace"), "Space", {}},
        {categoryButton("bWeather"), "Weather", {QStringLiteral("Sky")}},
        {categoryButton("bUser"), "User", {QStringLiteral("Desk"), QStringLiteral("Garden")}},
        {categoryButton("bFavourite"),
         "Favourite",
         {QStringLiteral("Flagged elsewhere"), QStringLiteral("Garden"), QStringLiteral("Square")}},
    };
    for (const Case &c : cases) {
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(shownCategory(), QString::fromLatin1(c.key));
        EXPECT_EQ(highlighted(), QList<FlatButton *>{c.button}) << c.key;
        EXPECT_EQ(listed(), c.names) << c.key;
        EXPECT_EQ(label("lCategory")->text(), QString::number(c.names.size())) << c.key;
        EXPECT_EQ(label("lTotal")->text(), label("lCategory")->text()) << c.key;
        EXPECT_EQ(action("ViewCamlet")->isEnabled(), !c.names.isEmpty()) << c.key;
    }
}

TEST_F(MainWindow, emptyViewDisablesRowCommandsAndClearsTheDetails)
{
    returningUser(QStringLiteral("World"));
    start();
    grid()->setCurrentIndex(model()->index(1, 0)); // Square has details
    ASSERT_FALSE(label("Description")->text().isEmpty());
    categoryButton("bSpace")->click();
    for (QAction *a : {action("ViewCamlet"), action("EditCamlet"), action("DeleteCamlet"), action("MoveCamlet")})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(action("SearchCamlet")->isEnabled());
    EXPECT_TRUE(action("AddCamlet")->isEnabled());
    EXPECT_TRUE(label("SiteURL")->text().isEmpty());
    EXPECT_TRUE(label("EmailAddr")->text().isEmpty());
    EXPECT_TRUE(label("Description")->text().isEmpty());
    EXPECT_EQ(label("lCategory")->text(), QStringLiteral("0"));
    EXPECT_EQ(label("lTotal")->text(), QStringLiteral("0"));
    categoryButton("bWorld")->click();
    for (QAction *a : {action("ViewCamlet"), action("EditCamlet"), action("DeleteCamlet"), action("MoveCamlet")})
        EXPECT_TRUE(a->isEnabled());
}

TEST_F(MainWindow, detailsAndLinksFollowTheCurrentRow)
{
    returningUser(QStringLiteral("World"));
    start();
    grid()->setCurrentIndex(model()->index(1, 0)); // Square
    EXPECT_EQ(label("Description")->text(), QStringLiteral("A busy square"));
    EXPECT_EQ(label("SiteURL")->text(), QStringLiteral("www.square.example"));
    EXPECT_EQ(label("EmailAddr")->text(), QStringLiteral("sq@example.org"));
    QTest::mouseClick(label("SiteURL"), Qt::LeftButton);
    QTest::mouseClick(label("EmailAddr"), Qt::LeftButton);
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("http://www.square.example"), QStringLiteral("mailto:sq@example.org")}));

    // The name is drawn with the row's own highlighting; other cells are plain.
    const QModelIndex name = model()->index(1, CamletListModel::NameColumn);
    const QFont font = name.data(Qt::FontRole).value<QFont>();
    EXPECT_TRUE(font.bold() && font.italic() && font.underline());
    EXPECT_EQ(name.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(model()->index(1, CamletListModel::CountryColumn).data(Qt::FontRole).isValid());
    EXPECT_FALSE(model()->index(0, CamletListModel::NameColumn).data(Qt::ForegroundRole).isValid());

    // On screen the current row keeps the name's own red on the selection colour.
    const QImage shot = grid()->viewport()->grab(grid()->visualRect(name)).toImage();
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
    start();
    grid()->setCurrentIndex(model()->index(1, 0)); // Square
    QTest::mouseClick(categoryButton("bWorld"), Qt::LeftButton);
    EXPECT_EQ(grid()->currentIndex().row(), 1);
    EXPECT_EQ(label("Description")->text(), QStringLiteral("A busy square"));
    // Another category starts on its first row.
    QTest::mouseClick(categoryButton("bFavourite"), Qt::LeftButton);
    EXPECT_EQ(grid()->currentIndex().row(), 0);
}

TEST_F(MainWindow, headerClicksSortAndReverse)
{
    returningUser(QStringLiteral("Ignored"));
    start();
    QHeaderView *header = grid()->horizontalHeader();
    auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    EXPECT_EQ(listed().first(), QStringLiteral("Crowd"));
    EXPECT_EQ(listed().indexOf(QStringLiteral("otters")), 6); // case is ignored: ... Nowhere, otters, Sky
    clickHeader(CamletListModel::NameColumn);
    EXPECT_EQ(listed().first(), QStringLiteral("Square"));
    clickHeader(CamletListModel::CountryColumn);
    EXPECT_EQ(model()->rowAt(0).country, QStringLiteral("Brazil"));
    clickHeader(CamletListModel::CountryColumn);
    EXPECT_EQ(model()->rowAt(0).country, QStringLiteral("Norway"));
}

TEST_F(MainWindow, typingJumpsToTheFirstMatchingName)
{
    returningUser(QStringLiteral("Ignored"));
    start();
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("ot"));
    EXPECT_EQ(currentName(), QStringLiteral("otters"));
    // The row the commands work on follows: View opens that camlet.
    triggerAction("ViewCamlet");
    ASSERT_EQ(viewers().size(), 1);
    EXPECT_EQ(viewers().first()->windowTitle(), QStringLiteral("otters"));
}

TEST_F(MainWindow, rightPressOpensThePopupWithTheRowRules)
{
    returningUser(QStringLiteral("World"));
    start();
    Q_EMIT grid()->mousePressed(Qt::RightButton, {}, QPoint(40, 10)); // on the header
    EXPECT_FALSE(child<BandedPopupMenu>("PopupMenu")->isVisible());

    grid()->setCurrentIndex(model()->index(1, 0)); // Square, a favourite
    Q_EMIT grid()->mousePressed(Qt::RightButton, {}, QPoint(40, 18 + 17));
    EXPECT_TRUE(child<BandedPopupMenu>("PopupMenu")->isVisible());
    EXPECT_TRUE(action("ViewCamlet1")->isEnabled());
    EXPECT_FALSE(action("AddtoFavourites1")->isEnabled());
    EXPECT_TRUE(action("RemovefromFavorites")->isEnabled());
    child<BandedPopupMenu>("PopupMenu")->hide();

    Q_EMIT grid()->mousePressed(Qt::RightButton, {}, QPoint(40, 200)); // far below the two rows
    for (QAction *a : {action("ViewCamlet1"), action("DeleteCamlet1"), action("EditCamlet1"), action("Moveto1"),
                       action("AddtoFavourites1"), action("RemovefromFavorites")})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(action("SearchCamlet1")->isEnabled());
    EXPECT_TRUE(action("AddCamlet1")->isEnabled());
    child<BandedPopupMenu>("PopupMenu")->hide();
}

TEST_F(MainWindow, ctrlDeleteRemovesTheCurrentRowAtOnce)
{
    returningUser(QStringLiteral("World"));
    start();
    grid()->setCurrentIndex(model()->index(0, 0)); // Harbour
    QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Square")});
    EXPECT_EQ(label("lCategory")->text(), QStringLiteral("1"));
    EXPECT_FALSE(catalogFile().contains(QStringLiteral("Harbour")));
}

TEST_F(MainWindow, enterOpensTheCurrentRowsViewerOnceAndCtrlQQuits)
{
    returningUser(QStringLiteral("World"));
    start();
    grid()->setFocus();
    grid()->setCurrentIndex(model()->index(1, 0)); // Square
    QTest::keyClick(grid(), Qt::Key_Return);
    ASSERT_EQ(viewers().size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_EQ(viewers().first()->windowTitle(), QStringLiteral("Square"));
    QTest::keyClick(grid(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(viewers().size(), 1); // the open one comes forward

    bool closed = false;
    QObject::connect(window.get(), &TfrMain::closed, [&] { closed = true; });
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, viewOpensOneViewerPerCaptionAndRaisesAnOpenOne)
{
    returningUser(QStringLiteral("World"));
    catalogFile().setField(QStringLiteral("Sky"), CamletRecord::Name, QStringLiteral("Glimmerscope"));
    start();
    grid()->setCurrentIndex(model()->index(0, 0)); // Harbour
    const QPoint cell = grid()->visualRect(model()->index(0, 0)).center();
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(viewers().size(), 1) << errors.join(u'\n').toStdString();
    TfrView *harbour = viewers().first();
    EXPECT_EQ(harbour->windowTitle(), QStringLiteral("Harbour"));

    harbour->setWindowState(Qt::WindowMinimized);
    triggerAction("ViewCamlet");
    ASSERT_EQ(viewers().size(), 1);
    EXPECT_FALSE(harbour->windowState() & Qt::WindowMinimized);

    grid()->setCurrentIndex(model()->index(1, 0)); // Square
    triggerAction("ViewCamlet");
    EXPECT_EQ(viewers().size(), 2);

    // A camlet named like another window brings that window forward instead.
    categoryButton("bWeather")->click();
    pick(QStringLiteral("Glimmerscope"));
    window->showMinimized();
    triggerAction("ViewCamlet");
    EXPECT_EQ(viewers().size(), 2);
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);

    // The viewers go with the main window, after it has saved its state.
    categoryButton("bWorld")->click();
    QPointer<TfrView> open = harbour;
    window.reset();
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(remembered(), QStringLiteral("World"));
}

TEST_F(MainWindow, viewersShareTheOneSendIcqDialogOfTheRun)
{
    returningUser(QStringLiteral("World"));
    catalogFile().setField(QStringLiteral("Harbour"), CamletRecord::Icq, 4242);
    start();
    auto *icq = new TfrICQ(window.get());
    window->setIcqDialog(icq);
    grid()->setCurrentIndex(model()->index(0, 0)); // Harbour
    triggerAction("ViewCamlet");
    TfrView *viewer = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<TfrView *>(top); v && v->windowTitle() == QStringLiteral("Harbour"))
            viewer = v;
    ASSERT_NE(viewer, nullptr);

    QString info, to;
    bool modal = false;
    QTimer::singleShot(0, icq, [&] {
        modal = icq->isModal() && icq->isVisible();
        info = icq->findChild<QLabel *>(QStringLiteral("lInfo"))->text();
        to = icq->findChild<QLineEdit *>(QStringLiteral("ToUIN"))->text();
        icq->reject();
    });
    viewer->findChild<QAction *>(QStringLiteral("SendICQ"))->trigger();
    EXPECT_EQ(info, QStringLiteral("Sending ICQ message to 'Harbour' Camlet owner"));
    EXPECT_EQ(to, QStringLiteral("4242"));
    EXPECT_TRUE(modal);
}

} // namespace
