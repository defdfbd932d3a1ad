#pragma once

#include "CatalogCommandRules.h"
#include "MainUi.h"
#include "ProgramPlaces.h"
#include "SettingsSchema.h"

#include <QMainWindow>
#include <cstddef>
#include <memory>

class CategoryList;
class CatalogTable;
class ExchangeCommands;
class Registry;
class TfrICQ;
class TfrMove;
class ToolWindows;
class WavPlayer;

// The main window: holds the catalogue table and the settings accessor for the
// whole run, shows one category of camlets at a time with the current row's
// details, and offers the catalogue commands through its menus and tool bar.
class TfrMain : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrMain)

public:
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
    // The category buttons, in the order of the vocabulary.
    void bWorldClick() { selectCategory(0); }
    void bAnimalsClick() { selectCategory(1); }
    void bPeopleClick() { selectCategory(2); }
    void bSpaceClick() { selectCategory(3); }
    void bWeatherClick() { selectCategory(4); }
    void bUserClick() { selectCategory(5); }
    void bFavouriteClick() { selectCategory(6); }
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
    void deleteCurrentRowNow();
    bool confirmed(const FlagSetting &flag, QString (*question)(const QString &name));
    void storeFavorites(CatalogCommandRules::FavoritesChange change);
    void importFile(const QString &path);

    MainUi m_ui{};
    // The one catalogue table of the run; other windows read and write camlets
    // through it and its current row.
    CatalogTable *m_table;
    CategoryList *m_list = nullptr;
    ProgramPlaces m_places;
    QString m_currentCategory; // the remembered key of the category on view ("World" ... "Favourite")
    // The viewers, the check window and the walls opened from here.
    std::unique_ptr<ToolWindows> m_windows;
    std::unique_ptr<Registry> m_registry;
    ExchangeCommands *m_exchange;
    TfrMove *m_move = nullptr; // one move dialog serves the run
    bool m_moveShown = false;
    // The check window's commands on camlets it lists, which may lie outside
    // the category on show.
    void showCamlet(qint64 id);
    WavPlayer *m_waveFile;
};
