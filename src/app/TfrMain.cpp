#include "TfrMain.h"

#include "AboutData.h"
#include "BandedPopupMenu.h"
#include "CamletExchange.h"
#include "CamletForm.h"
#include "CamletGrid.h"
#include "CamletLinks.h"
#include "CamletListModel.h"
#include "CatalogError.h"
#include "CatalogQuestions.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "Categories.h"
#include "ConfirmBox.h"
#include "DesktopLinks.h"
#include "DisplayText.h"
#include "DownloadScheduler.h"
#include "ErrorBox.h"
#include "FileChooser.h"
#include "FlatButton.h"
#include "FormWidgets.h"
#include "HelpSystem.h"
#include "PopupRules.h"
#include "ProgramIcons.h"
#include "ProgramSetup.h"
#include "Registry.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"
#include "TfrAdd.h"
#include "TfrCheck.h"
#include "TfrExport.h"
#include "TfrICQ.h"
#include "TfrImport.h"
#include "TfrMove.h"
#include "TfrPreferences.h"
#include "TfrSearch.h"
#include "TfrSplash.h"
#include "TfrView.h"
#include "TfrWall.h"
#include "WallRefresher.h"
#include "WavPlayer.h"
#include "WindowFinder.h"
#include "WindowFont.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <utility>

namespace {

using FormWidgets::label;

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

// --- the widgets -------------------------------------------------------------

namespace {

void setupMenus(MainUi &ui, QMainWindow *window)
{
    auto action = [window](const char *name, const QString &caption, const QString &hint, const QKeySequence &shortcut,
                           const QIcon &icon) {
        auto *a = new QAction(icon, caption, window);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(shortcut);
        a->setStatusTip(hint);
        a->setToolTip(hint);
        return a;
    };
    ui.Preferences = action("Preferences", QStringLiteral("&Preferences"), QStringLiteral("Preferences"),
                            QKeySequence(QStringLiteral("Ctrl+P")), ProgramIcons::preferences());
    ui.Exit1 = action("Exit1", QStringLiteral("E&xit"), QString(), QKeySequence(QStringLiteral("Ctrl+Q")), {});
    ui.ImportCamlets = action("ImportCamlets", QStringLiteral("&Import Camlets..."),
                              QStringLiteral("Import camlets from a file"), {}, {});
    ui.ExportCamlets = action("ExportCamlets", QStringLiteral("&Export Camlets..."),
                              QStringLiteral("Export camlets to a file"), {}, {});
    ui.ViewCamlet = action("ViewCamlet", QStringLiteral("&View"), QStringLiteral("View Camlet"),
                           QKeySequence(QStringLiteral("Ctrl+V")), ProgramIcons::viewCamlet());
    ui.SearchCamlet = action("SearchCamlet", QStringLiteral("&Search"), QStringLiteral("Search Camlet"),
                             QKeySequence(QStringLiteral("Ctrl+S")), ProgramIcons::searchCamlet());
    ui.AddCamlet = action("AddCamlet", QStringLiteral("Add"), QStringLiteral("Add Camlet"),
                          QKeySequence(QStringLiteral("Ctrl+A")), ProgramIcons::addCamlet());
    ui.EditCamlet = action("EditCamlet", QStringLiteral("Edit"), QStringLiteral("Edit Camlet"),
                           QKeySequence(QStringLiteral("Ctrl+E")), ProgramIcons::editCamlet());
    ui.DeleteCamlet = action("DeleteCamlet", QStringLiteral("Delete"), QStringLiteral("Delete Camlet"),
                             QKeySequence(Qt::Key_Delete), ProgramIcons::deleteCamlet());
    ui.MoveCamlet = action("MoveCamlet", QStringLiteral("Move to..."), QStringLiteral("Move Camlet"),
                           QKeySequence(QStringLiteral("Ctrl+M")), ProgramIcons::moveCamlet());
    ui.CheckCamlets = action("CheckCamlets", QStringLiteral("Chec&k Camlets..."), QStringLiteral("Check Camlets"),
                             QKeySequence(QStringLiteral("Ctrl+K")), {});
    ui.CameraWall = action("CameraWall", QStringLiteral("Camera &Wall"), QStringLiteral("Camera Wall"),
                           QKeySequence(QStringLiteral("Ctrl+L")), ProgramIcons::cameraWall());
    ui.HelpTopics = action("HelpTopics", QStringLiteral("Help Topics"), QStringLiteral("Help Topics"),
                           QKeySequence(Qt::Key_F1), ProgramIcons::helpTopics());
    ui.CheckNewVersion = action("CheckNewVersion", QStringLiteral("Check New Version Online"), QString(), {}, {});
    ui.About =
        action("About", QStringLiteral("&About Glimmerscope"), QStringLiteral("About"), {}, ProgramIcons::about());

    QMenu *file = window->menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(ui.Preferences);
    file->addSeparator();
    file->addAction(ui.ImportCamlets);
    file->addAction(ui.ExportCamlets);
    file->addSeparator();
    file->addAction(ui.Exit1);
    QMenu *camlets = window->menuBar()->addMenu(QStringLiteral("&Camlets"));
    camlets->setObjectName(QStringLiteral("Camlets1"));
    camlets->addAction(ui.ViewCamlet);
    camlets->addAction(ui.SearchCamlet);
    camlets->addSeparator();
    camlets->addAction(ui.AddCamlet);
    camlets->addAction(ui.EditCamlet);
    camlets->addAction(ui.DeleteCamlet);
    camlets->addSeparator();
    camlets->addAction(ui.MoveCamlet);
    camlets->addSeparator();
    camlets->addAction(ui.CheckCamlets);
    camlets->addAction(ui.CameraWall);
    QMenu *help = window->menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(ui.HelpTopics);
    help->addSeparator();
    help->addAction(ui.CheckNewVersion);
    help->addSeparator();
    help->addAction(ui.About);

    ui.PopupMenu = new BandedPopupMenu(QStringLiteral("Glimmerscope"), window);
    ui.PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto item = [&ui](const char *name, const QString &caption, const QIcon &icon) {
        QAction *a = ui.PopupMenu->addAction(icon, caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    ui.ViewCamlet1 = item("ViewCamlet1", QStringLiteral("View Camlet"), ui.ViewCamlet->icon());
    ui.SearchCamlet1 = item("SearchCamlet1", QStringLiteral("Search Camlet"), ui.SearchCamlet->icon());
    ui.PopupMenu->addSeparator();
    ui.AddCamlet1 = item("AddCamlet1", QStringLiteral("Add Camlet"), ui.AddCamlet->icon());
    ui.DeleteCamlet1 = item("DeleteCamlet1", QStringLiteral("Delete Camlet"), ui.DeleteCamlet->icon());
    ui.EditCamlet1 = item("EditCamlet1", QStringLiteral("Edit Camlet"), ui.EditCamlet->icon());
    ui.PopupMenu->addSeparator();
    ui.Moveto1 = item("Moveto1", QStringLiteral("Move to..."), ui.MoveCamlet->icon());
    ui.PopupMenu->addSeparator();
    ui.AddtoFavourites1 = item("AddtoFavourites1", QStringLiteral("Add to Favorites"), ProgramIcons::addToFavorites());
    ui.RemovefromFavorites = item("RemovefromFavorites", QStringLiteral("Remove from Favorites"), {});
}

void setupToolBar(MainUi &ui, QWidget *client)
{
    ui.ToolBar1 = new QToolBar(client);
    ui.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ui.ToolBar1->setGeometry(0, 0, TfrMain::ClientWidth, 29);
    ui.ToolBar1->setMovable(false);
    ui.ToolBar1->setFloatable(false);
    ui.ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ui.ToolBar1->setIconSize(QSize(18, 18));
    ui.ToolBar1->addAction(ui.ViewCamlet);
    ui.ToolBar1->addAction(ui.SearchCamlet);
    ui.ToolBar1->addSeparator();
    ui.ToolBar1->addAction(ui.AddCamlet);
    ui.ToolBar1->addAction(ui.DeleteCamlet);
    ui.ToolBar1->addAction(ui.EditCamlet);
    ui.ToolBar1->addSeparator();
    ui.ToolBar1->addAction(ui.MoveCamlet);
    ui.ToolBar1->addAction(ui.CameraWall);
    ui.ToolBar1->addSeparator();
    ui.ToolBar1->addAction(ui.Preferences);
    ui.ToolBar1->addSeparator();
    ui.ToolBar1->addAction(ui.HelpTopics);
    ui.ToolBar1->addSeparator();
    ui.ToolBar1->addAction(ui.About);
    // A button shows only its picture: screen readers say its hint.
    for (QAction *a : ui.ToolBar1->actions()) {
        if (QWidget *button = ui.ToolBar1->widgetForAction(a); button && !a->isSeparator())
            button->setAccessibleName(a->toolTip());
    }
}

void setupCategoryBar(MainUi &ui, QWidget *client)
{
    // One button per category of the vocabulary, in its order, 40 pixels apart.
    const char *names[] = {"bWorld", "bAnimals", "bPeople", "bSpace", "bWeather", "bUser", "bFavourite"};
    static_assert(std::size(names) == Categories::All.size());
    static_assert(std::tuple_size_v<decltype(ui.categoryButtons)> == Categories::All.size());
    for (size_t i = 0; i < Categories::All.size(); ++i) {
        auto *b = new FlatButton(QString::fromLatin1(Categories::All[i].caption), client);
        b->setObjectName(QString::fromLatin1(names[i]));
        b->setGeometry(5, 31 + 40 * int(i), 60, 36);
        ui.categoryButtons[i] = b;
    }
    const auto &b = ui.categoryButtons;
    // Space comes before People when tabbing, unlike on screen.
    const size_t tabOrder[] = {0, 1, 3, 2, 4, 5, 6};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(b[tabOrder[i - 1]], b[tabOrder[i]]);
}

void setupDetails(MainUi &ui, QWidget *client)
{
    rule(client, 312);
    label(QStringLiteral("Description:"), client, 5, 319);
    ui.Description = new QLabel(client);
    ui.Description->setObjectName(QStringLiteral("Description"));
    ui.Description->setGeometry(72, 320, 609, 39);
    ui.Description->setWordWrap(true);
    ui.Description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Catalogue text is shown as written, never as markup.
    ui.Description->setTextFormat(Qt::PlainText);
    label(QStringLiteral("Homepage:"), client, 6, 359);
    ui.SiteURL = new QLabel(client);
    ui.SiteURL->setObjectName(QStringLiteral("SiteURL"));
    ui.SiteURL->setGeometry(72, 359, 609, 15);
    makeLink(ui.SiteURL, QColor(0, 0, 128));
    ui.SiteURL->setTextFormat(Qt::PlainText);
    label(QStringLiteral("E-mail:"), client, 6, 375);
    ui.EmailAddr = new QLabel(client);
    ui.EmailAddr->setObjectName(QStringLiteral("EmailAddr"));
    ui.EmailAddr->setGeometry(72, 375, 609, 15);
    makeLink(ui.EmailAddr, Qt::blue);
    ui.EmailAddr->setTextFormat(Qt::PlainText);

    rule(client, 392);
    label(QStringLiteral("Camlets Statistics:"), client, 6, 396, true);
    const QColor caption = client->palette().color(QPalette::Active, QPalette::Highlight);
    // Each number stands at its place, or right after its caption where the
    // caption is wider than the room the place leaves it.
    auto counter = [&](const char *text, int captionX, int valueX, const char *name) {
        QLabel *l = label(QString::fromLatin1(text), client, captionX, 396, true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, caption);
        l->setPalette(pal);
        QLabel *value = label(QStringLiteral("0"), client, qMax(valueX, l->geometry().right() + 1), 396);
        value->setObjectName(QLatin1String(name));
        return value;
    };
    ui.lTotal = counter("Total - ", 136, 178, "lTotal");
    ui.lCategory = counter("In this category - ", 212, 313, "lCategory");
    // Room for the numbers: the total up to the next caption, the category's
    // count up to the window's edge.
    ui.lTotal->resize(qMax(0, 212 - ui.lTotal->x()), ui.lTotal->height());
    ui.lCategory->resize(TfrMain::ClientWidth - ui.lCategory->x(), ui.lCategory->height());
}

} // namespace

void MainUi::setupUi(QMainWindow *window)
{
    window->setObjectName(QStringLiteral("frMain"));
    window->setWindowTitle(QStringLiteral("Glimmerscope"));
    WindowFont::apply(window);

    auto *client = new QWidget(window);
    client->setFixedSize(TfrMain::ClientWidth, TfrMain::ClientHeight);
    window->setCentralWidget(client);
    setupMenus(*this, window);
    setupToolBar(*this, client);
    setupCategoryBar(*this, client);
    Camlets = new CamletGrid(client);
    Camlets->setObjectName(QStringLiteral("Camlets"));
    Camlets->setGeometry(72, 31, 609, 276);
    setupDetails(*this, client);
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// --- the window --------------------------------------------------------------

TfrMain::TfrMain(const QString &programFolder, QWidget *parent)
    : TfrMain(ProgramPlaces::portable(programFolder), parent)
{
}

TfrMain::TfrMain(const ProgramPlaces &places, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_places(places)
{
    m_table = new CatalogTable(this);
    m_table->setObjectName(QStringLiteral("EasyTable1"));
    // The one sound player of the main window: Test in the preferences plays
    // through it, so a test sound outlives the dialog.
    m_waveFile = new WavPlayer(this);
    m_waveFile->setObjectName(QStringLiteral("WaveFile"));

    m_ui.setupUi(this);
    m_listModel = new CamletListModel(m_table, this);
    m_listModel->setObjectName(QStringLiteral("CamletsModel"));
    m_ui.Camlets->setListModel(m_listModel);
    m_ui.Camlets->setColumnProportions({290, 154, 97, 66});
    connectUi();
    m_move = new TfrMove(
        m_table, [this](std::size_t category) { selectCategory(category); }, this);

    FormCreate();
}

TfrMain::~TfrMain()
{
    FormDestroy();
    for (const QPointer<TfrView> &viewer : std::as_const(m_viewers))
        delete viewer.data();
    // Before the scheduler their downloads hold places in.
    for (const QPointer<TfrWall> &wall : std::as_const(m_walls))
        delete wall.data();
}

void TfrMain::connectUi()
{
    connect(m_ui.Exit1, &QAction::triggered, this, &TfrMain::Exit1Click);
    for (QAction *view : {m_ui.ViewCamlet, m_ui.ViewCamlet1})
        connect(view, &QAction::triggered, this, [this] { ErrorBox::guard([this] { ViewCamletClick(); }); });
    for (QAction *add : {m_ui.AddCamlet, m_ui.AddCamlet1})
        connect(add, &QAction::triggered, this, [this] { ErrorBox::guard([this] { AddCamletClick(); }); });
    for (QAction *edit : {m_ui.EditCamlet, m_ui.EditCamlet1})
        connect(edit, &QAction::triggered, this, [this] { ErrorBox::guard([this] { EditCamletClick(); }); });
    const auto command = [this](QAction *action, void (TfrMain::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { ErrorBox::guard([&] { (this->*handler)(); }); });
    };
    for (QAction *search : {m_ui.SearchCamlet, m_ui.SearchCamlet1})
        command(search, &TfrMain::SearchCamletClick);
    for (QAction *remove : {m_ui.DeleteCamlet, m_ui.DeleteCamlet1})
        command(remove, &TfrMain::DeleteCamletClick);
    for (QAction *move : {m_ui.MoveCamlet, m_ui.Moveto1})
        command(move, &TfrMain::MoveCamletClick);
    command(m_ui.AddtoFavourites1, &TfrMain::AddtoFavourites1Click);
    command(m_ui.CheckCamlets, &TfrMain::CheckCamletsClick);
    command(m_ui.CameraWall, &TfrMain::CameraWallClick);
    command(m_ui.RemovefromFavorites, &TfrMain::RemovefromFavoritesClick);
    connect(m_ui.Preferences, &QAction::triggered, this, &TfrMain::PreferencesClick);
    command(m_ui.ImportCamlets, &TfrMain::ImportCamletsClick);
    command(m_ui.ExportCamlets, &TfrMain::ExportCamletsClick);
    connect(m_ui.HelpTopics, &QAction::triggered, this, &TfrMain::HelpTopicsClick);
    connect(m_ui.CheckNewVersion, &QAction::triggered, this, &TfrMain::CheckNewVersionClick);
    connect(m_ui.About, &QAction::triggered, this, &TfrMain::AboutClick);

    using Handler = void (TfrMain::*)();
    const Handler handlers[] = {&TfrMain::bWorldClick,    &TfrMain::bAnimalsClick, &TfrMain::bPeopleClick,
                                &TfrMain::bSpaceClick,    &TfrMain::bWeatherClick, &TfrMain::bUserClick,
                                &TfrMain::bFavouriteClick};
    static_assert(std::size(handlers) == Categories::All.size());
    for (size_t i = 0; i < Categories::All.size(); ++i)
        connect(m_ui.categoryButtons[i], &FlatButton::clicked, this,
                [this, handler = handlers[i]] { ErrorBox::guard([&] { (this->*handler)(); }); });

    connect(m_table, &CatalogTable::dataChanged, this, [this] {
        // A new category view starts on its first row in list order; chosen
        // here, so that a command that announces the view later (a post and
        // a switch held back together) gets the same.
        const bool firstRow = std::exchange(m_firstRowOnReload, false);
        m_listModel->reload();
        if (firstRow && m_listModel->rowCount() > 0)
            m_ui.Camlets->setCurrentIndex(m_listModel->index(0, CamletListModel::NameColumn));
        showCurrentRow();
    });
    connect(m_table, &CatalogTable::currentChanged, this, &TfrMain::showCurrentRow);
    connect(m_ui.Camlets->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && m_table->state() == CatalogTable::State::Browse)
                    ErrorBox::guard([&] { m_table->moveToId(m_listModel->rowAt(current.row()).id); });
            });
    connect(m_ui.Camlets, &CamletGrid::mousePressed, this, &TfrMain::CamletsMouseDown);
    connect(m_ui.Camlets, &QAbstractItemView::doubleClicked, this,
            [this] { ErrorBox::guard([this] { ViewCamletClick(); }); });
    connect(m_ui.Camlets, &CamletGrid::openRequested, this, [this] { ErrorBox::guard([this] { ViewCamletClick(); }); });
    connect(m_ui.Camlets, &CamletGrid::deleteRequested, this,
            [this] { ErrorBox::guard([this] { deleteCurrentRowNow(); }); });
    m_ui.SiteURL->installEventFilter(this);
    m_ui.EmailAddr->installEventFilter(this);
}

bool TfrMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_ui.SiteURL) {
            ErrorBox::guard([this] { SiteURLClick(); });
            return true;
        }
        if (watched == m_ui.EmailAddr) {
            ErrorBox::guard([this] { EmailAddrClick(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- start-up and shutdown -------------------------------------------------

void TfrMain::FormCreate()
{
    setAcceptDrops(true);
    ErrorBox::guard([this] {
        HelpSystem::setHelpFile(m_places.helpFile());

        m_registry = std::make_unique<Registry>();
        const QString damaged = m_registry->file().recoverIfDamaged();
        if (!damaged.isEmpty())
            ErrorBox::show(damaged);

        if (!m_registry->openKey(QString::fromLatin1(SettingsKeys::Product), false).isOpen())
            WriteDefaultSettings();

        {
            // A value of another type is no reason to start without the
            // catalogue: it reads as the default and is named once.
            const Registry::Key options = m_registry->openKey(Settings::Splash.keyPath(), false);
            QString problem;
            const bool splash = options.readOrDefault(Settings::Splash, &problem);
            if (!problem.isEmpty())
                ErrorBox::show(problem);
            if (splash) {
                TfrSplash splashWindow(TfrSplash::Mode::Splash);
                splashWindow.exec();
            }
        }

        // An installed program's first start gives the user a catalogue of
        // their own, made from the supplied one.
        if (const auto provided = ProgramSetup::provideCatalog(m_places); !provided) {
            ErrorBox::show(provided.error());
            return;
        }
        m_table->open(m_places.catalogFolder, CatalogSchema::catalogTableName());
    });
    loadCheckResults();
}

void TfrMain::WriteDefaultSettings()
{
    m_registry->writeDefaults();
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
    {
        // The table lists nothing until a view is chosen, so that the
        // remembered category is the first view read. Without one (no key
        // matched, or the settings could not be read) the view is the whole
        // catalogue.
        bool selected = false;
        const auto listAll = qScopeGuard([&] {
            if (!selected && m_table->isOpen())
                ErrorBox::guard([this] { m_table->setFiltered(false); });
        });

        m_currentCategory = m_registry->openKey(Settings::Category.keyPath(), false).read(Settings::Category);

        // Remembered keys are compared with case: "world" or "Favorites" select nothing.
        for (size_t i = 0; i < Categories::All.size(); ++i) {
            if (m_currentCategory == QLatin1String(Categories::All[i].rememberedKey)) {
                selected = true;
                selectCategory(i);
                break;
            }
        }
    }
    RefreshCommandState();
}

void TfrMain::FormDestroy()
{
    ErrorBox::guard([this] {
        m_registry->openKey(Settings::Category.keyPath(), true).write(Settings::Category, m_currentCategory);
        m_registry.reset();
        m_table->close();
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

void TfrMain::selectCategory(std::size_t index)
{
    const Categories::Category &category = Categories::All.at(index);
    m_currentCategory = QString::fromLatin1(category.rememberedKey);
    for (size_t i = 0; i < m_ui.categoryButtons.size(); ++i)
        m_ui.categoryButtons[i]->setFaceColor(i == index ? QColor::fromRgb(FlatButton::HighlightColor)
                                                         : palette().color(QPalette::Button));
    // A new view starts on its first row in list order; picking the view on
    // show again leaves its current row where it was.
    const bool newView = m_shownCategory != int(index);
    m_shownCategory = int(index);
    const qint64 current = newView ? -1 : m_table->currentId();
    m_firstRowOnReload = newView && m_table->isOpen();
    {
        // The list hears of the new filter once, not once per setting.
        m_table->disableControls();
        const auto resume = qScopeGuard([this] { m_table->enableControls(); });
        m_table->setFilterCaseInsensitive(true);
        m_table->setFilter(QString::fromLatin1(category.filterField), QString::fromLatin1(category.filterValue));
        m_table->setFiltered(true);
        if (!newView && current >= 0)
            m_table->moveToId(current);
    }
    m_ui.Camlets->setFocus();
    RefreshCommandState();
}

void TfrMain::bWorldClick()
{
    selectCategory(0);
}
void TfrMain::bAnimalsClick()
{
    selectCategory(1);
}
void TfrMain::bPeopleClick()
{
    selectCategory(2);
}
void TfrMain::bSpaceClick()
{
    selectCategory(3);
}
void TfrMain::bWeatherClick()
{
    selectCategory(4);
}
void TfrMain::bUserClick()
{
    selectCategory(5);
}
void TfrMain::bFavouriteClick()
{
    selectCategory(6);
}

void TfrMain::setIcqDialog(TfrICQ *dialog)
{
    m_icqDialog = dialog;
}

void TfrMain::RefreshCommandState()
{
    const bool hasRows = m_listModel->rowCount() > 0;
    for (QAction *a : {m_ui.ViewCamlet, m_ui.EditCamlet, m_ui.DeleteCamlet, m_ui.MoveCamlet})
        a->setEnabled(hasRows);
    if (!hasRows) {
        m_ui.SiteURL->clear();
        m_ui.EmailAddr->clear();
        m_ui.Description->clear();
        m_ui.lCategory->setText(QStringLiteral("0"));
        m_ui.lTotal->setText(QString::number(m_table->recordCount()));
    }
}

// --- list and details ------------------------------------------------------

void TfrMain::showCurrentRow()
{
    const qint64 id = m_table->currentId();
    const int row = m_listModel->rowOfId(id);
    if (row >= 0 && m_ui.Camlets->currentIndex().row() != row) {
        const QSignalBlocker blocker(m_ui.Camlets->selectionModel());
        m_ui.Camlets->setCurrentIndex(m_listModel->index(row, CamletListModel::NameColumn));
        m_ui.Camlets->viewport()->update();
    }
    showStatistics();
}

void TfrMain::showStatistics()
{
    if (m_listModel->rowCount() == 0)
        return; // RefreshCommandState writes the empty view's figures
    m_ui.lCategory->setText(QString::number(m_listModel->rowCount()));
    m_ui.lTotal->setText(QString::number(m_table->recordCount()));
    ErrorBox::guard([this] {
        m_ui.SiteURL->setText(DisplayText::forDisplay(m_table->fieldAsString(QStringLiteral("Homepage"))));
        m_ui.EmailAddr->setText(DisplayText::forDisplay(m_table->fieldAsString(QStringLiteral("Email"))));
        m_ui.Description->setText(DisplayText::forDisplayLines(m_table->fieldAsString(QStringLiteral("Description"))));
    });
}

void TfrMain::CamletsMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos)
{
    QString favorites;
    ErrorBox::guard([&] {
        if (m_table->currentId() >= 0)
            favorites = m_table->fieldAsString(QStringLiteral("Favorites"));
    });
    const auto items = PopupRules::itemsFor(button, pos.y(), CamletGrid::HeaderHeight, CamletGrid::RowHeight,
                                            m_listModel->rowCount(), m_currentCategory, favorites);
    if (!items)
        return;
    for (QAction *a : {m_ui.ViewCamlet1, m_ui.DeleteCamlet1, m_ui.EditCamlet1, m_ui.Moveto1})
        a->setEnabled(items->view);
    m_ui.AddtoFavourites1->setEnabled(items->addToFavorites);
    m_ui.RemovefromFavorites->setEnabled(items->removeFromFavorites);
    m_ui.PopupMenu->popup(
        PopupRules::menuPosition(frameGeometry(), centralWidget()->size(), m_ui.ToolBar1->height(), pos));
}

// --- commands ----------------------------------------------------------------

void TfrMain::ViewCamletClick()
{
    if (m_table->currentId() < 0)
        return; // nothing to view in an empty list
    // The caption a viewer of this camlet has: its name as the screen shows it.
    const QString name = DisplayText::forDisplay(m_table->fieldAsString(QStringLiteral("Name")));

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
    auto *viewer = new TfrView(m_table);
    m_viewers.removeAll(nullptr);
    m_viewers << viewer;
    connect(viewer, &TfrView::icqMessageRequested, this,
            [this](const QString &fromUin, const QString &fromEmail, const QString &caption, const QString &toUin) {
                if (!m_icqDialog)
                    return;
                m_icqDialog->prepare(fromUin, fromEmail, caption, toUin);
                m_icqDialog->exec();
            });
    viewer->setWindowTitle(DisplayText::forDisplay(viewer->camName()));
    viewer->show();
}

// The editor finds the row it works on pending in the table: a new one for
// Add, the current one for Edit; it posts or cancels it before it closes.
void TfrMain::AddCamletClick()
{
    m_table->insert();
    auto frAdd = std::make_unique<TfrAdd>(TfrAdd::Mode::Add, m_table, QString(), this);
    WindowPlacement::centreOn(frAdd.get(), this);
    frAdd->exec();
    frAdd.reset();
    RefreshCommandState();
}

void TfrMain::EditCamletClick()
{
    if (!m_ui.EditCamlet->isEnabled())
        return; // the view has no row to edit
    m_table->edit();
    auto frAdd = std::make_unique<TfrAdd>(TfrAdd::Mode::Edit, m_table, QString(), this);
    WindowPlacement::centreOn(frAdd.get(), this);
    frAdd->exec();
    frAdd.reset();
    RefreshCommandState();
}

void TfrMain::SiteURLClick()
{
    DesktopLinks::open(CamletLinks::homepageAddress(m_table->fieldAsString(QStringLiteral("Homepage"))));
}

void TfrMain::EmailAddrClick()
{
    DesktopLinks::open(CamletLinks::emailAddress(m_table->fieldAsString(QStringLiteral("Email"))));
}

void TfrMain::SearchCamletClick()
{
    TfrSearch search(
        m_table, [this](std::size_t category) { selectCategory(category); }, this);
    WindowPlacement::centreOn(&search, this);
    search.exec();
}

// Reads the command's confirmation flag (a missing one stops the command) and,
// when it is set, asks about the current camlet. False without a current row.
bool TfrMain::confirmed(const FlagSetting &flag, QString (*question)(const QString &name))
{
    const bool ask = m_registry->openKey(flag.keyPath(), false).read(flag);
    if (m_table->currentId() < 0)
        return false;
    return !ask || ConfirmBox::ask(this, question(m_table->fieldAsString(QStringLiteral("Name"))));
}

void TfrMain::DeleteCamletClick()
{
    if (confirmed(Settings::OnDelete, &CatalogQuestions::deleteQuestion))
        m_table->deleteRow(m_table->currentId());
    RefreshCommandState();
}

void TfrMain::MoveCamletClick()
{
    m_table->edit();
    // Centred on its first use; later where the user left it.
    if (!m_moveShown) {
        m_moveShown = true;
        WindowPlacement::centreOn(m_move, this);
    }
    m_move->exec();
    RefreshCommandState();
}

void TfrMain::loadCheckResults()
{
    // The sign in the list is a help, not a need: a catalogue whose results
    // cannot be read lists its camlets without it.
    try {
        m_listModel->setCheckResults(HealthStore::resultsIn(m_places.catalogFolder));
    } catch (const CatalogError &) {
        m_listModel->setCheckResults({});
    }
}

void TfrMain::CheckCamletsClick()
{
    const QString category =
        m_shownCategory >= 0 ? QLatin1String(Categories::All.at(size_t(m_shownCategory)).caption) : QString();
    if (!m_check) {
        m_check = new TfrCheck(m_places.catalogFolder, category, this);
        connect(m_check, &TfrCheck::viewRequested, this,
                [this](qint64 id) { ErrorBox::guard([&] { showCamlet(id); }); });
        connect(m_check, &TfrCheck::deleteRequested, this,
                [this](const QList<qint64> &ids) { ErrorBox::guard([&] { deleteCheckedCamlets(ids); }); });
        connect(m_check, &TfrCheck::moveRequested, this, [this](const QList<qint64> &ids, const QString &to) {
            ErrorBox::guard([&] { moveCheckedCamlets(ids, to); });
        });
        connect(m_check, &TfrCheck::resultsChanged, this, &TfrMain::loadCheckResults);
    } else if (!m_check->isVisible()) {
        m_check->setCategory(category);
    }
    m_check->show();
    m_check->raise();
    m_check->activateWindow();
}

void TfrMain::CameraWallClick()
{
    if (m_shownCategory < 0)
        return;
    const QString category = QString::fromLatin1(Categories::All.at(size_t(m_shownCategory)).caption);
    QPointer<TfrWall> &wall = m_walls[category];
    if (!wall) {
        // All walls share one lane of the program's scheduler, and with it
        // its limits.
        if (m_wallLane < 0)
            m_wallLane = DownloadScheduler::shared().addLane(WallRefresher::PerHost, WallRefresher::Total);
        QList<WallCamlet> camlets;
        for (int row = 0; row < m_listModel->rowCount(); ++row) {
            const CamletListRow &listed = m_listModel->rowAt(row);
            camlets << WallCamlet{
                listed.id, DisplayText::forDisplay(listed.name),
                m_table->lookup(QStringLiteral("ID"), listed.id, QStringLiteral("PictureURL")).toString(),
                m_table->lookup(QStringLiteral("ID"), listed.id, QStringLiteral("Update"))};
        }
        wall = new TfrWall(category, camlets, &DownloadScheduler::shared(), m_wallLane, SettingsFile::defaultPath());
        wall->setAttribute(Qt::WA_DeleteOnClose);
        connect(wall, &TfrWall::viewRequested, this, [this](qint64 id) { ErrorBox::guard([&] { showCamlet(id); }); });
    }
    wall->setWindowState(wall->windowState() & ~Qt::WindowMinimized);
    wall->show();
    wall->raise();
    wall->activateWindow();
}

// The category view that lists the camlet, found by its stored fields.
static std::size_t categoryOf(const CatalogTable &table, qint64 id)
{
    const QString category = table.lookup(QStringLiteral("ID"), id, QStringLiteral("Category")).toString();
    return Categories::viewListing(category).value_or(Categories::All.size() - 1); // else only the favourites list it
}

void TfrMain::showCamlet(qint64 id)
{
    if (!m_table->lookup(QStringLiteral("ID"), id, QStringLiteral("ID")).isValid())
        return; // deleted since the check
    selectCategory(categoryOf(*m_table, id));
    const int row = m_listModel->rowOfId(id);
    if (row >= 0)
        m_ui.Camlets->setCurrentIndex(m_listModel->index(row, CamletListModel::NameColumn));
    m_table->moveToId(id);
    ViewCamletClick();
}

void TfrMain::deleteCheckedCamlets(const QList<qint64> &ids)
{
    m_table->deleteRows(ids);
    RefreshCommandState();
    showStatistics();
}

void TfrMain::moveCheckedCamlets(const QList<qint64> &ids, const QString &category)
{
    // Stored as the move dialog stores it.
    m_table->moveRows(ids, category == QLatin1String(Categories::UserCamsFromEditor)
                               ? QLatin1String(Categories::UserCamsFromMove)
                               : category);
}

void TfrMain::AddtoFavourites1Click()
{
    if (confirmed(Settings::OnAdd, &CatalogQuestions::addToFavoritesQuestion)) {
        // The view after the post is never shown: held back, so that only the
        // Favorites view is read and listed.
        m_table->disableControls();
        const auto resume = qScopeGuard([this] { m_table->enableControls(); });
        storeFavorites(QStringLiteral("True"));
        bFavouriteClick();
    }
    RefreshCommandState();
}

void TfrMain::RemovefromFavoritesClick()
{
    if (confirmed(Settings::OnRemove, &CatalogQuestions::removeFromFavoritesQuestion))
        storeFavorites(QStringLiteral("False"));
    RefreshCommandState();
}

// Sets the current row's Favorites flag, and nothing else of the row.
void TfrMain::storeFavorites(const QString &flag)
{
    m_table->edit();
    // A refused store must not leave the row in edit state: every later
    // command starts from browse.
    const auto cancelUnlessStored = qScopeGuard([this] {
        if (m_table->state() == CatalogTable::State::Edit)
            m_table->cancel();
    });
    m_table->setFieldValue(QStringLiteral("Favorites"), flag);
    m_table->post();
}

void TfrMain::PreferencesClick()
{
    TfrPreferences preferences(m_places.userFolder, m_waveFile, this);
    preferences.exec();
}

void TfrMain::ImportCamletsClick()
{
    const FileChooser::Request request{
        FileChooser::Mode::Open,
        QStringLiteral("Import Camlets"),
        m_places.userFolder,
        QStringLiteral(
            "Camlet lists (*.txt *.csv *.urls);;Camlet list (*.txt);;CSV (*.csv);;Picture addresses (*.urls)"),
        {}};
    const QString path = FileChooser::choose(this, request).path;
    if (!path.isEmpty())
        importFile(path);
}

void TfrMain::importFile(const QString &path)
{
    TfrImport preview(m_table, CamletForm::toRow(CamletFormValues{}), this);
    if (preview.loadFile(path))
        preview.exec();
    RefreshCommandState();
}

void TfrMain::ExportCamletsClick()
{
    const QString category =
        m_shownCategory >= 0 ? QString::fromLatin1(Categories::All[size_t(m_shownCategory)].caption) : QString();
    TfrExport dialog(m_table, category, this);
    dialog.exec();
}

void TfrMain::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.first().isLocalFile() && CamletExchange::formatOf(urls.first().toLocalFile()))
        event->acceptProposedAction();
}

void TfrMain::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    // The preview is modal: opened after the drop has ended, so the dragging
    // program is not held up while the user decides.
    const QString path = urls.first().toLocalFile();
    QTimer::singleShot(0, this, [this, path] { ErrorBox::guard([&] { importFile(path); }); });
}

void TfrMain::HelpTopicsClick()
{
    HelpSystem::showContents();
}

void TfrMain::CheckNewVersionClick()
{
    DesktopLinks::open(QString::fromLatin1(AboutData::WebSite));
}

void TfrMain::AboutClick()
{
    // Centred on the main window.
    TfrSplash about(TfrSplash::Mode::About, this);
    about.exec();
}

void TfrMain::deleteCurrentRowNow()
{
    const qint64 id = m_table->currentId();
    if (id >= 0)
        m_table->deleteRow(id);
    RefreshCommandState();
}
