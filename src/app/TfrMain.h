#pragma once

#include "ProgramPlaces.h"
#include "SettingsSchema.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstddef>
#include <memory>

class BandedPopupMenu;
class CamletGrid;
class CamletListModel;
class CatalogTable;
class FlatButton;
class QAction;
class QLabel;
class QToolBar;
class Registry;
class TfrCheck;
class TfrWall;
class TfrICQ;
class TfrMove;
class TfrView;
class WavPlayer;

// The widgets of the main window, named as the design names them; every one
// carries its name as object name, so tests find it as a user would.
struct MainUi
{
    QAction *Preferences, *Exit1;
    QAction *ImportCamlets, *ExportCamlets;
    QAction *ViewCamlet, *SearchCamlet, *AddCamlet, *EditCamlet, *DeleteCamlet, *MoveCamlet;
    QAction *CheckCamlets;
    QAction *CameraWall;
    QAction *HelpTopics, *CheckNewVersion, *About;
    QToolBar *ToolBar1;
    // In the order of the category vocabulary.
    std::array<FlatButton *, 7> categoryButtons;
    CamletGrid *Camlets;
    QLabel *Description, *SiteURL, *EmailAddr;
    QLabel *lTotal, *lCategory;
    BandedPopupMenu *PopupMenu;
    QAction *ViewCamlet1, *SearchCamlet1, *AddCamlet1, *DeleteCamlet1, *EditCamlet1, *Moveto1;
    QAction *AddtoFavourites1, *RemovefromFavorites;

    void setupUi(QMainWindow *window);
};

// The main window: holds the catalogue table and the settings accessor for the
// whole run, shows one category of camlets at a time with the current row's
// details, and offers the catalogue commands through its menus and tool bar.
class TfrMain : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrMain)

public:
    static constexpr int ClientWidth = 686;
    static constexpr int ClientHeight = 412;

    // programFolder: the folder of the executable, with a trailing separator;
    // the catalogue, help and user's files all beside it.
    explicit TfrMain(const QString &programFolder, QWidget *parent = nullptr);
    // The catalogue and the user's files where the places say.
    explicit TfrMain(const ProgramPlaces &places, QWidget *parent = nullptr);
    ~TfrMain() override;

    // The send-ICQ dialog of the run, handed to every viewer opened from here.
    void setIcqDialog(TfrICQ *dialog);

Q_SIGNALS:
    // The user closed the main window: the run ends.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A camlet list dropped on the window opens the import preview.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private Q_SLOTS:
    void Exit1Click();
    void bWorldClick();
    void bAnimalsClick();
    void bPeopleClick();
    void bSpaceClick();
    void bWeatherClick();
    void bUserClick();
    void bFavouriteClick();
    void CamletsMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void ViewCamletClick();
    void AddCamletClick();
    void EditCamletClick();
    void SearchCamletClick();
    void DeleteCamletClick();
    void MoveCamletClick();
    void CheckCamletsClick();
    void CameraWallClick();
    void AddtoFavourites1Click();
    void RemovefromFavoritesClick();
    void SiteURLClick();
    void EmailAddrClick();
    void PreferencesClick();
    void ImportCamletsClick();
    void ExportCamletsClick();
    void HelpTopicsClick();
    void CheckNewVersionClick();
    void AboutClick();

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void WriteDefaultSettings();

    void connectUi();
    // Shows a category as a click on its button does (index into the category
    // vocabulary); the move and search dialogs follow a camlet with it.
    void selectCategory(std::size_t index);
    // Enables the commands that need a row; an empty view clears the details.
    void RefreshCommandState();
    void showCurrentRow();
    void showStatistics();
    void deleteCurrentRowNow();
    bool confirmed(const FlagSetting &flag, QString (*question)(const QString &name));
    void storeFavorites(const QString &flag);
    void importFile(const QString &path);

    MainUi m_ui{};
    // The one catalogue table of the run; other windows read and write camlets
    // through it and its current row.
    CatalogTable *m_table;
    CamletListModel *m_listModel = nullptr;
    ProgramPlaces m_places;
    QString m_currentCategory; // the remembered key of the category on view ("World" ... "Favourite")
    int m_shownCategory = -1;  // the category whose filter is in force, by vocabulary index
    // Viewers are windows of their own (own task-bar entry, no owner window),
    // so the main window destroys them itself, after saving its state.
    QList<QPointer<TfrView>> m_viewers;
    QPointer<TfrICQ> m_icqDialog;
    std::unique_ptr<Registry> m_registry;
    TfrMove *m_move = nullptr; // one move dialog serves the run
    bool m_moveShown = false;
    TfrCheck *m_check = nullptr; // made at its first use, then kept for the run
    // One wall per category, each a window of its own like the viewers; their
    // downloads share one scheduler, so all walls together keep its limits.
    QHash<QString, QPointer<TfrWall>> m_walls;
    int m_wallLane = -1; // in the program's scheduler, made with the first wall
    // A new category view is on its way to the list: its first row becomes current.
    bool m_firstRowOnReload = false;
    // The check window's commands on camlets it lists, which may lie outside
    // the category on show.
    void showCamlet(qint64 id);
    void loadCheckResults();
    void deleteCheckedCamlets(const QList<qint64> &ids);
    void moveCheckedCamlets(const QList<qint64> &ids, const QString &category);
    WavPlayer *m_waveFile;
};
