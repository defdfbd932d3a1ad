#include "TfrMain.h"

#include "AboutData.h"
#include "BandedPopupMenu.h"
#include "CamletGrid.h"
#include "CamletLinks.h"
#include "CamletListModel.h"
#include "CamletLogins.h"
#include "CatalogQuestions.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "Categories.h"
#include "CategoryList.h"
#include "ConfirmBox.h"
#include "DesktopLinks.h"
#include "DisplayText.h"
#include "ErrorBox.h"
#include "ExchangeCommands.h"
#include "FlatButton.h"
#include "HelpSystem.h"
#include "PopupRules.h"
#include "ProgramSetup.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "TfrAdd.h"
#include "TfrMove.h"
#include "TfrPreferences.h"
#include "TfrSearch.h"
#include "TfrSplash.h"
#include "ToolWindows.h"
#include "WavPlayer.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>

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
    m_list = new CategoryList(m_table, m_ui, this);
    m_exchange = new ExchangeCommands(m_table, this);
    m_windows = std::make_unique<ToolWindows>(m_places.catalogFolder, m_table, this);
    connectUi();
    m_move = new TfrMove(
        m_table, [this](std::size_t category) { selectCategory(category); }, this);

    FormCreate();
}

TfrMain::~TfrMain()
{
    FormDestroy();
    m_windows.reset();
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

    connect(m_ui.Camlets, &CamletGrid::mousePressed, this, &TfrMain::CamletsMouseDown);
    connect(m_ui.Camlets, &QAbstractItemView::doubleClicked, this,
            [this] { ErrorBox::guard([this] { ViewCamletClick(); }); });
    connect(m_ui.Camlets, &CamletGrid::openRequested, this, [this] { ErrorBox::guard([this] { ViewCamletClick(); }); });
    connect(m_ui.Camlets, &CamletGrid::deleteRequested, this,
            [this] { ErrorBox::guard([this] { deleteCurrentRowNow(); }); });
    // The check window's and the walls' commands on camlets they list, which
    // may lie outside the category on show.
    connect(m_windows.get(), &ToolWindows::viewRequested, this,
            [this](qint64 id) { ErrorBox::guard([&] { showCamlet(id); }); });
    connect(m_windows.get(), &ToolWindows::deleteRequested, this,
            [this](const QList<qint64> &ids) { ErrorBox::guard([&] { m_list->deleteRows(ids); }); });
    connect(m_windows.get(), &ToolWindows::moveRequested, this, [this](const QList<qint64> &ids, const QString &to) {
        ErrorBox::guard([&] { m_list->moveRows(ids, to); });
    });
    connect(m_windows.get(), &ToolWindows::resultsChanged, this,
            [this] { m_list->loadCheckResults(m_places.catalogFolder); });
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
            if (const QString mistyped = m_registry->mistypedSettings(); !mistyped.isEmpty())
                ErrorBox::show(mistyped);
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
        CamletLogins::adoptProgramCatalog(m_places.catalogFolder);
    });
    m_list->loadCheckResults(m_places.catalogFolder);
    if (m_table->isOpen())
        m_list->followCatalogFile(m_places.catalogFolder);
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
        if (const auto view = CatalogCommandRules::rememberedView(m_currentCategory)) {
            selected = true;
            selectCategory(*view);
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
    m_currentCategory = QString::fromLatin1(Categories::All.at(index).rememberedKey);
    m_list->select(index);
    RefreshCommandState();
}

void TfrMain::setIcqDialog(TfrICQ *dialog)
{
    m_windows->setIcqDialog(dialog);
}

void TfrMain::RefreshCommandState()
{
    m_list->refreshCommandState();
}

void TfrMain::CamletsMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos)
{
    QString favorites;
    ErrorBox::guard([&] {
        if (m_table->currentId() >= 0)
            favorites = m_table->fieldAsString(QStringLiteral("Favorites"));
    });
    const auto items = PopupRules::itemsFor(button, pos.y(), CamletGrid::HeaderHeight, CamletGrid::RowHeight,
                                            m_list->model().rowCount(), m_currentCategory, favorites);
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

    m_windows->showViewer(name);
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
    switch (CatalogCommandRules::confirmation(ask, m_table->currentId() >= 0)) {
    case CatalogCommandRules::Confirmation::Refuse:
        return false;
    case CatalogCommandRules::Confirmation::Proceed:
        return true;
    case CatalogCommandRules::Confirmation::Ask:
        break;
    }
    return ConfirmBox::ask(this, question(m_table->fieldAsString(QStringLiteral("Name"))));
}

void TfrMain::DeleteCamletClick()
{
    if (confirmed(Settings::OnDelete, &CatalogQuestions::deleteQuestion))
        deleteCurrentRowNow();
    else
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

void TfrMain::CheckCamletsClick()
{
    m_windows->showCheck(CatalogCommandRules::captionOf(m_list->shownView()));
}

void TfrMain::CameraWallClick()
{
    if (m_list->shownView() < 0)
        return;
    m_windows->showWall(CatalogCommandRules::captionOf(m_list->shownView()), m_list->model());
}

void TfrMain::showCamlet(qint64 id)
{
    if (!m_table->lookup(QStringLiteral("ID"), id, QStringLiteral("ID")).isValid())
        return; // deleted since the check
    selectCategory(CatalogCommandRules::viewShowing(
        m_table->lookup(QStringLiteral("ID"), id, QStringLiteral("Category")).toString()));
    m_list->makeCurrent(id);
    ViewCamletClick();
}

void TfrMain::AddtoFavourites1Click()
{
    if (confirmed(Settings::OnAdd, &CatalogQuestions::addToFavoritesQuestion)) {
        // The view after the post is never shown: held back, so that only the
        // Favorites view is read and listed.
        m_table->disableControls();
        const auto resume = qScopeGuard([this] { m_table->enableControls(); });
        storeFavorites(CatalogCommandRules::FavoritesChange::Add);
        if (const auto view = CatalogCommandRules::viewAfter(CatalogCommandRules::FavoritesChange::Add))
            selectCategory(*view);
    }
    RefreshCommandState();
}

void TfrMain::RemovefromFavoritesClick()
{
    if (confirmed(Settings::OnRemove, &CatalogQuestions::removeFromFavoritesQuestion))
        storeFavorites(CatalogCommandRules::FavoritesChange::Remove);
    RefreshCommandState();
}

// Sets the current row's Favorites flag, and nothing else of the row.
void TfrMain::storeFavorites(CatalogCommandRules::FavoritesChange change)
{
    m_table->edit();
    // A refused store must not leave the row in edit state: every later
    // command starts from browse.
    const auto cancelUnlessStored = qScopeGuard([this] {
        if (m_table->state() == CatalogTable::State::Edit)
            m_table->cancel();
    });
    m_table->setFieldValue(QStringLiteral("Favorites"), CatalogCommandRules::favoritesFlag(change));
    m_table->post();
}

void TfrMain::PreferencesClick()
{
    TfrPreferences preferences(m_places.userFolder, m_waveFile, this);
    preferences.exec();
}

void TfrMain::ImportCamletsClick()
{
    const QString path = m_exchange->chooseImportFile();
    if (!path.isEmpty())
        importFile(path);
}

void TfrMain::importFile(const QString &path)
{
    m_exchange->importFile(path);
    RefreshCommandState();
}

void TfrMain::ExportCamletsClick()
{
    m_exchange->exportCamlets(CatalogCommandRules::captionOf(m_list->shownView()));
}

void TfrMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (ExchangeCommands::isCamletList(event->mimeData()))
        event->acceptProposedAction();
}

void TfrMain::dropEvent(QDropEvent *event)
{
    const QString path = ExchangeCommands::droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // The preview is modal: opened after the drop has ended, so the dragging
    // program is not held up while the user decides.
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
    if (id >= 0) {
        m_table->deleteRow(id);
        CamletLogins().remove(id); // its password goes with it
    }
    RefreshCommandState();
}
