#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>

class BandedPopupMenu;
class CamletGrid;
class CamletListModel;
class CatalogTable;
class FlatButton;
class QAction;
class QLabel;
class QToolBar;
class QToolButton;
class Registry;
class TfrView;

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

    // programFolder: the folder of the executable, with a trailing separator.
    explicit TfrMain(const QString &programFolder, QWidget *parent = nullptr);
    ~TfrMain() override;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void Exit1Click();
    void WriteDefaultSettings();

    void bWorldClick();
    void bAnimalsClick();
    void bPeopleClick();
    void bSpaceClick();
    void bWeatherClick();
    void bUserClick();
    void bFavouriteClick();
    void RefreshCommandState();

    void CamletsMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void ViewCamletClick();
    void SiteURLClick();
    void EmailAddrClick();

    QString CurrentCategory;
    QString HelpFile;

    CatalogTable *EasyTable1;
    CamletListModel *CamletsModel;
    CamletGrid *Camlets;

    FlatButton *bWorld, *bAnimals, *bPeople, *bSpace, *bWeather, *bUser, *bFavourite;
    QLabel *lTotal, *lCategory;
    QLabel *Description, *SiteURL, *EmailAddr;

    QToolBar *ToolBar1;
    QAction *Preferences, *Exit1;
    QAction *ViewCamlet, *SearchCamlet, *AddCamlet, *EditCamlet, *DeleteCamlet, *MoveCamlet;
    QAction *HelpTopics, *CheckNewVersion, *About;

    BandedPopupMenu *PopupMenu;
    QAction *ViewCamlet1, *SearchCamlet1, *AddCamlet1, *DeleteCamlet1, *EditCamlet1, *Moveto1;
    QAction *AddtoFavourites1, *RemovefromFavorites;

Q_SIGNALS:
    // The user closed the main window: the run ends.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolBar(QWidget *client);
    void buildCategoryBar(QWidget *client);
    void buildList(QWidget *client);
    void buildDetails(QWidget *client);
    void selectCategory(FlatButton *button);
    void showCurrentRow();
    void showStatistics();
    void deleteCurrentRowNow();

    QString m_programFolder;
    // Viewers are windows of their own (own task-bar entry, no owner window),
    // so the main window destroys them itself, after saving its state.
    QList<QPointer<TfrView>> m_viewers;
    std::unique_ptr<Registry> m_registry;
    std::array<FlatButton *, 7> m_categoryButtons{}; // in the order of the vocabulary
};
