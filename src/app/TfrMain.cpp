#include "TfrMain.h"

#include "BandedPopupMenu.h"
#include "CamletGrid.h"
#include "CamletLinks.h"
#include "CamletListModel.h"
#include "CatalogTable.h"
#include "Categories.h"
#include "DesktopLinks.h"
#include "ErrorBox.h"
#include "FlatButton.h"
#include "PopupRules.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TfrSplash.h"
#include "TfrView.h"
#include "WindowFinder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

namespace {

QString key(const char *path)
{
    return QString::fromLatin1(path);
}

QLabel *label(const QString &text, QWidget *parent, int x, int y, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->move(x, y);
    l->adjustSize();
    return l;
}

QFrame *rule(QWidget *parent, int y)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, y, TfrMain::ClientWidth, 2);
    return line;
}

void makeLink(QLabel *link, const QColor &color)
{
    QFont f = link->font();
    f.setUnderline(true);
    link->setFont(f);
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, color);
    link->setPalette(pal);
    link->setCursor(Qt::PointingHandCursor);
}

} // namespace

TfrMain::TfrMain(const QString &programFolder, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("frMain"));
    setWindowTitle(QStringLiteral("Glimmerscope"));
    // The windows are laid out for a small 8-point face (11 pixels at 96 dpi).
    QFont smallFont = font();
    smallFont.setPixelSize(11);
    setFont(smallFont);
    EasyTable1 = new CatalogTable(this);
    EasyTable1->setObjectName(QStringLiteral("EasyTable1"));

    auto *client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    buildMenus();
    buildToolBar(client);
    buildCategoryBar(client);
    buildList(client);
    buildDetails(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();
}

TfrMain::~TfrMain()
{
    FormDestroy();
    for (const QPointer<TfrView> &viewer : std::as_const(m_viewers))
        delete viewer.data();
}

void TfrMain::buildMenus()
{
    QStyle *s = style();
    auto action = [this](const QString &caption, const QString &hint, const QKeySequence &shortcut, const QIcon &icon) {
        auto *a = new QAction(icon, caption, this);
        a->setShortcut(shortcut);
        a->setStatusTip(hint);
        a->setToolTip(hint);
        return a;
    };
    Preferences = action(QStringLiteral("&Preferences"), QStringLiteral("Preferences"),
                         QKeySequence(QStringLiteral("Ctrl+P")), s->standardIcon(QStyle::SP_FileDialogDetailedView));
    Exit1 = action(QStringLiteral("E&xit"), QString(), {}, {});
    ViewCamlet = action(QStringLiteral("&View"), QStringLiteral("View Camlet"), QKeySequence(QStringLiteral("Ctrl+V")),
                        s->standardIcon(QStyle::SP_DesktopIcon));
    SearchCamlet = action(QStringLiteral("&Search"), QStringLiteral("Search Camlet"),
                          QKeySequence(QStringLiteral("Ctrl+S")), s->standardIcon(QStyle::SP_FileDialogContentsView));
    AddCamlet = action(QStringLiteral("Add"), QStringLiteral("Add Camlet"), QKeySequence(QStringLiteral("Ctrl+A")),
                       s->standardIcon(QStyle::SP_FileDialogNewFolder));
    EditCamlet = action(QStringLiteral("Edit"), QStringLiteral("Edit Camlet"), QKeySequence(QStringLiteral("Ctrl+E")),
                        s->standardIcon(QStyle::SP_FileDialogInfoView));
    DeleteCamlet = action(QStringLiteral("Delete"), QStringLiteral("Delete Camlet"), QKeySequence(Qt::Key_Delete),
                          s->standardIcon(QStyle::SP_TrashIcon));
    MoveCamlet = action(QStringLiteral("Move to..."), QStringLiteral("Move Camlet"),
                        QKeySequence(QStringLiteral("Ctrl+M")), s->standardIcon(QStyle::SP_ArrowRight));
    HelpTopics = action(QStringLiteral("Help Topics"), QStringLiteral("Help Topics"), QKeySequence(Qt::Key_F1),
                        s->standardIcon(QStyle::SP_DialogHelpButton));
    CheckNewVersion = action(QStringLiteral("Check New Version Online"), QString(), {}, {});
    About = action(QStringLiteral("&About Glimmerscope"), QStringLiteral("About"), {},
                   s->standardIcon(QStyle::SP_MessageBoxInformation));

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(Preferences);
    file->addSeparator();
    file->addAction(Exit1);
    QMenu *camlets = menuBar()->addMenu(QStringLiteral("&Camlets"));
    camlets->setObjectName(QStringLiteral("Camlets1"));
    camlets->addAction(ViewCamlet);
    camlets->addAction(SearchCamlet);
    camlets->addSeparator();
    camlets->addAction(AddCamlet);
    camlets->addAction(EditCamlet);
    camlets->addAction(DeleteCamlet);
    camlets->addSeparator();
    camlets->addAction(MoveCamlet);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(HelpTopics);
    help->addSeparator();
    help->addAction(CheckNewVersion);
    help->addSeparator();
    help->addAction(About);

    PopupMenu = new BandedPopupMenu(QStringLiteral("Glimmerscope"), this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto item = [this](const QString &caption, const QIcon &icon) { return PopupMenu->addAction(icon, caption); };
    ViewCamlet1 = item(QStringLiteral("View Camlet"), ViewCamlet->icon());
    SearchCamlet1 = item(QStringLiteral("Search Camlet"), SearchCamlet->icon());
    PopupMenu->addSeparator();
    AddCamlet1 = item(QStringLiteral("Add Camlet"), AddCamlet->icon());
    DeleteCamlet1 = item(QStringLiteral("Delete Camlet"), DeleteCamlet->icon());
    EditCamlet1 = item(QStringLiteral("Edit Camlet"), EditCamlet->icon());
    PopupMenu->addSeparator();
    Moveto1 = item(QStringLiteral("Move to..."), MoveCamlet->icon());
    PopupMenu->addSeparator();
    AddtoFavourites1 = item(QStringLiteral("Add to Favorites"), s->standardIcon(QStyle::SP_DialogYesButton));
    RemovefromFavorites = item(QStringLiteral("Remove from Favorites"), {});

    connect(Exit1, &QAction::triggered, this, &TfrMain::Exit1Click);
    for (QAction *view : {ViewCamlet, ViewCamlet1})
        connect(view, &QAction::triggered, this, [this] { ErrorBox::guard([this] { ViewCamletClick(); }); });
    connect(About, &QAction::triggered, this, [] {
        TfrSplash splash;
        splash.Timer->stop();
        splash.exec();
    });
    connect(CheckNewVersion, &QAction::triggered, this,
            [] { DesktopLinks::open(QString::fromLatin1(TfrSplash::WebSite)); });
}

void TfrMain::buildToolBar(QWidget *client)
{
    ToolBar1 = new QToolBar(client);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(0, 0, ClientWidth, 29);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setIconSize(QSize(18, 18));
    ToolBar1->addAction(ViewCamlet);
    ToolBar1->addAction(SearchCamlet);
    ToolBar1->addSeparator();
    ToolBar1->addAction(AddCamlet);
    ToolBar1->addAction(DeleteCamlet);
    ToolBar1->addAction(EditCamlet);
    ToolBar1->addSeparator();
    ToolBar1->addAction(MoveCamlet);
    ToolBar1->addSeparator();
    ToolBar1->addAction(Preferences);
    ToolBar1->addSeparator();
    ToolBar1->addAction(HelpTopics);
    ToolBar1->addSeparator();
    ToolBar1->addAction(About);
}

void TfrMain::buildCategoryBar(QWidget *client)
{
    // One button per category of the vocabulary, in its order, 40 pixels apart.
    FlatButton **members[] = {&bWorld, &bAnimals, &bPeople, &bSpace, &bWeather, &bUser, &bFavourite};
    const char *names[] = {"bWorld", "bAnimals", "bPeople", "bSpace", "bWeather", "bUser", "bFavourite"};
    static_assert(std::size(names) == Categories::All.size());
    static_assert(std::tuple_size_v<decltype(m_categoryButtons)> == Categories::All.size());
    for (size_t i = 0; i < Categories::All.size(); ++i) {
        auto *b = new FlatButton(QString::fromLatin1(Categories::All[i].caption), client);
        b->setObjectName(QString::fromLatin1(names[i]));
        b->setGeometry(5, 31 + 40 * int(i), 60, 36);
        connect(b, &FlatButton::clicked, this, [this, b] { ErrorBox::guard([&] { selectCategory(b); }); });
        *members[i] = b;
        m_categoryButtons[i] = b;
    }
    QWidget::setTabOrder(bWorld, bAnimals);
    QWidget::setTabOrder(bAnimals, bSpace);
    QWidget::setTabOrder(bSpace, bPeople);
    QWidget::setTabOrder(bPeople, bWeather);
    QWidget::setTabOrder(bWeather, bUser);
    QWidget::setTabOrder(bUser, bFavourite);
}

void TfrMain::buildList(QWidget *client)
{
    CamletsModel = new CamletListModel(EasyTable1, this);
    Camlets = new CamletGrid(client);
    Camlets->setObjectName(QStringLiteral("Camlets"));
    Camlets->setGeometry(72, 31, 609, 276);
    Camlets->setListModel(CamletsModel);
    Camlets->setColumnProportions({290, 154, 97, 66});

    connect(EasyTable1, &CatalogTable::dataChanged, this, [this] {
        CamletsModel->reload();
        showCurrentRow();
    });
    connect(EasyTable1, &CatalogTable::currentChanged, this, &TfrMain::showCurrentRow);
    connect(Camlets->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && EasyTable1->state() == CatalogTable::State::Browse)
                    ErrorBox::guard([&] { EasyTable1->moveToId(CamletsModel->rowAt(current.row()).id); });
            });
    connect(Camlets, &CamletGrid::mousePressed, this, &TfrMain::CamletsMouseDown);
    connect(Camlets, &QAbstractItemView::doubleClicked, this,
            [this] { ErrorBox::guard([this] { ViewCamletClick(); }); });
    connect(Camlets, &CamletGrid::deleteRequested, this,
            [this] { ErrorBox::guard([this] { deleteCurrentRowNow(); }); });
}

void TfrMain::buildDetails(QWidget *client)
{
    rule(client, 312);
    label(QStringLiteral("Description:"), client, 5, 319);
    Description = new QLabel(client);
    Description->setObjectName(QStringLiteral("Description"));
    Description->setGeometry(72, 320, 609, 39);
    Description->setWordWrap(true);
    Description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label(QStringLiteral("Homepage:"), client, 6, 359);
    SiteURL = new QLabel(client);
    SiteURL->setObjectName(QStringLiteral("SiteURL"));
    SiteURL->setGeometry(72, 359, 609, 15);
    makeLink(SiteURL, QColor(0, 0, 128));
    label(QStringLiteral("E-mail:"), client, 6, 375);
    EmailAddr = new QLabel(client);
    EmailAddr->setObjectName(QStringLiteral("EmailAddr"));
    EmailAddr->setGeometry(72, 375, 609, 15);
    makeLink(EmailAddr, Qt::blue);
    SiteURL->installEventFilter(this);
    EmailAddr->installEventFilter(this);

    rule(client, 392);
    label(QStringLiteral("Camlets Statistics:"), client, 6, 396, true);
    const QColor caption = palette().color(QPalette::Active, QPalette::Highlight);
    for (auto [text, x] : {std::pair{"Total - ", 136}, std::pair{"In this category - ", 212}}) {
        QLabel *l = label(QString::fromLatin1(text), client, x, 396, true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, caption);
        l->setPalette(pal);
    }
    lTotal = label(QStringLiteral("0"), client, 178, 396);
    lTotal->setObjectName(QStringLiteral("lTotal"));
    lTotal->setMinimumWidth(32);
    lCategory = label(QStringLiteral("0"), client, 313, 396);
    lCategory->setObjectName(QStringLiteral("lCategory"));
    lCategory->setMinimumWidth(60);
}

bool TfrMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == SiteURL) {
            ErrorBox::guard([this] { SiteURLClick(); });
            return true;
        }
        if (watched == EmailAddr) {
            ErrorBox::guard([this] { EmailAddrClick(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- start-up and shutdown -------------------------------------------------

void TfrMain::FormCreate()
{
    ErrorBox::guard([this] {
        HelpFile = m_programFolder + QStringLiteral("Help/Glimmerscope.hlp");

        m_registry = std::make_unique<Registry>();
        m_registry->setRootKey(Registry::RootKey::CurrentUser);
        const QString damaged = m_registry->file().recoverIfDamaged();
        if (!damaged.isEmpty())
            ErrorBox::show(damaged);

        if (!m_registry->openKey(key(SettingsKeys::Product), false))
            WriteDefaultSettings();
        m_registry->closeKey();

        m_registry->openKey(key(SettingsKeys::Options), false);
        bool splash = false;
        try {
            splash = m_registry->readBool(QStringLiteral("Splash"));
        } catch (...) {
            m_registry->closeKey();
            throw;
        }
        if (splash) {
            TfrSplash splashWindow;
            splashWindow.exec();
        }
        m_registry->closeKey();

        EasyTable1->open(m_programFolder + QStringLiteral("Data"), QStringLiteral("Glimdeck"));
    });
}

void TfrMain::WriteDefaultSettings()
{
    Registry &r = *m_registry;
    r.openKey(key(SettingsKeys::Options), true);
    r.writeString(QStringLiteral("Category"), QStringLiteral("World"));
    r.writeBool(QStringLiteral("OnDelete"), true);
    r.writeBool(QStringLiteral("OnRemove"), false);
    r.writeBool(QStringLiteral("OnAdd"), false);
    r.writeBool(QStringLiteral("Splash"), true);
    r.closeKey();

    r.openKey(key(SettingsKeys::Proxy), true);
    r.writeBool(QStringLiteral("UseProxy"), false);
    r.writeString(QStringLiteral("Server"), QString());
    r.writeString(QStringLiteral("Port"), QString());
    r.writeString(QStringLiteral("User"), QString());
    r.writeString(QStringLiteral("Password"), QString());
    r.closeKey();

    r.openKey(key(SettingsKeys::UserInformation), true);
    r.writeString(QStringLiteral("Name"), QStringLiteral("Glimmerscope user"));
    r.writeString(QStringLiteral("Homepage"), QString());
    r.writeString(QStringLiteral("Email"), QString());
    r.writeString(QStringLiteral("ICQ"), QString());
    r.closeKey();

    r.openKey(key(SettingsKeys::Multimedia), true);
    r.writeBool(QStringLiteral("Autosave"), false);
    r.writeString(QStringLiteral("Directory"), QString());
    r.writeString(QStringLiteral("Mask"), QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"));
    r.writeBool(QStringLiteral("PlaySound"), false);
    r.writeString(QStringLiteral("WavFile"), QString());
    r.closeKey();
}

void TfrMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only when the program shows the window, not when the user restores it.
    if (!event->spontaneous())
        ErrorBox::guard([this] { FormShow(); });
}

void TfrMain::FormShow()
{
    m_registry->openKey(key(SettingsKeys::Options), false);
    CurrentCategory = m_registry->readString(QStringLiteral("Category"));
    m_registry->closeKey();

    // Remembered keys are compared with case: "world" or "Favorites" select nothing.
    for (size_t i = 0; i < Categories::All.size(); ++i) {
        if (CurrentCategory == QLatin1String(Categories::All[i].rememberedKey)) {
            selectCategory(m_categoryButtons[i]);
            break;
        }
    }
    RefreshCommandState();
}

void TfrMain::FormDestroy()
{
    ErrorBox::guard([this] {
        m_registry->setRootKey(Registry::RootKey::CurrentUser);
        m_registry->openKey(key(SettingsKeys::Options), true);
        m_registry->writeString(QStringLiteral("Category"), CurrentCategory);
        m_registry->closeKey();
        m_registry.reset();
        EasyTable1->close();
    });
}

void TfrMain::Exit1Click()
{
    close();
}

void TfrMain::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

// --- category browser ------------------------------------------------------

void TfrMain::selectCategory(FlatButton *button)
{
    const auto index =
        size_t(std::find(m_categoryButtons.begin(), m_categoryButtons.end(), button) - m_categoryButtons.begin());
    const Categories::Category &category = Categories::All.at(index);
    CurrentCategory = QString::fromLatin1(category.rememberedKey);
    for (FlatButton *b : m_categoryButtons)
        b->setFaceColor(b == button ? QColor::fromRgb(FlatButton::HighlightColor) : palette().color(QPalette::Button));
    {
        // The list hears of the new filter once, not once per setting.
        EasyTable1->disableControls();
        const auto resume = qScopeGuard([this] { EasyTable1->enableControls(); });
        EasyTable1->setFilterCaseInsensitive(true);
        EasyTable1->setFilter(QString::fromLatin1(category.filterField), QString::fromLatin1(category.filterValue));
        EasyTable1->setFiltered(true);
    }
    // A new view starts on its first row in list order.
    if (CamletsModel->rowCount() > 0)
        Camlets->setCurrentIndex(CamletsModel->index(0, CamletListModel::NameColumn));
    Camlets->setFocus();
    RefreshCommandState();
}

void TfrMain::bWorldClick()
{
    selectCategory(bWorld);
}
void TfrMain::bAnimalsClick()
{
    selectCategory(bAnimals);
}
void TfrMain::bPeopleClick()
{
    selectCategory(bPeople);
}
void TfrMain::bSpaceClick()
{
    selectCategory(bSpace);
}
void TfrMain::bWeatherClick()
{
    selectCategory(bWeather);
}
void TfrMain::bUserClick()
{
    selectCategory(bUser);
}
void TfrMain::bFavouriteClick()
{
    selectCategory(bFavourite);
}

void TfrMain::RefreshCommandState()
{
    const bool hasRows = CamletsModel->rowCount() > 0;
    for (QAction *a : {ViewCamlet, EditCamlet, DeleteCamlet, MoveCamlet})
        a->setEnabled(hasRows);
    if (!hasRows) {
        SiteURL->clear();
        EmailAddr->clear();
        Description->clear();
        lCategory->setText(QStringLiteral("0"));
        lTotal->setText(QString::number(EasyTable1->recordCount()));
    }
}

// --- list and details ------------------------------------------------------

void TfrMain::showCurrentRow()
{
    const qint64 id = EasyTable1->currentId();
    const int row = CamletsModel->rowOfId(id);
    if (row >= 0 && Camlets->currentIndex().row() != row) {
        const QSignalBlocker blocker(Camlets->selectionModel());
        Camlets->setCurrentIndex(CamletsModel->index(row, CamletListModel::NameColumn));
        Camlets->viewport()->update();
    }
    showStatistics();
}

void TfrMain::showStatistics()
{
    if (CamletsModel->rowCount() == 0)
        return; // RefreshCommandState writes the empty view's figures
    lCategory->setText(QString::number(CamletsModel->rowCount()));
    lTotal->setText(QString::number(EasyTable1->recordCount()));
    ErrorBox::guard([this] {
        SiteURL->setText(EasyTable1->fieldAsString(QStringLiteral("Homepage")));
        EmailAddr->setText(EasyTable1->fieldAsString(QStringLiteral("Email")));
        Description->setText(EasyTable1->fieldAsString(QStringLiteral("Description")));
    });
}

void TfrMain::CamletsMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos)
{
    QString favorites;
    ErrorBox::guard([&] {
        if (EasyTable1->currentId() >= 0)
            favorites = EasyTable1->fieldAsString(QStringLiteral("Favorites"));
    });
    const auto items = PopupRules::itemsFor(button, pos.y(), CamletGrid::RowHeight, CamletsModel->rowCount(),
                                            CurrentCategory, favorites);
    if (!items)
        return;
    for (QAction *a : {ViewCamlet1, DeleteCamlet1, EditCamlet1, Moveto1})
        a->setEnabled(items->view);
    AddtoFavourites1->setEnabled(items->addToFavorites);
    RemovefromFavorites->setEnabled(items->removeFromFavorites);
    PopupMenu->popup(PopupRules::menuPosition(frameGeometry(), centralWidget()->size(), ToolBar1->height(), pos));
}

// --- commands ----------------------------------------------------------------

void TfrMain::ViewCamletClick()
{
    if (EasyTable1->currentId() < 0)
        return; // nothing to view in an empty list
    const QString name = EasyTable1->fieldAsString(QStringLiteral("Name"));

    // An open window with this caption, ours or another program's, comes forward.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == name) {
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->show();
            window->raise();
            window->activateWindow();
            return;
        }
    }
    if (auto finder = WindowFinder::forDesktop()) {
        if (const auto window = finder->findWindow(name)) {
            finder->restoreAndActivate(*window);
            return;
        }
    }
    auto *viewer = new TfrView(EasyTable1);
    m_viewers.removeAll(nullptr);
    m_viewers << viewer;
    viewer->setWindowTitle(viewer->CamName);
    viewer->show();
}

void TfrMain::SiteURLClick()
{
    DesktopLinks::open(CamletLinks::homepageAddress(EasyTable1->fieldAsString(QStringLiteral("Homepage"))));
}

void TfrMain::EmailAddrClick()
{
    DesktopLinks::open(CamletLinks::emailAddress(EasyTable1->fieldAsString(QStringLiteral("Email"))));
}

void TfrMain::deleteCurrentRowNow()
{
    const qint64 id = EasyTable1->currentId();
    if (id >= 0)
        EasyTable1->deleteRow(id);
    RefreshCommandState();
}
