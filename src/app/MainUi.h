#pragma once

#include <array>

class BandedPopupMenu;
class CamletGrid;
class FlatButton;
class QAction;
class QLabel;
class QMainWindow;
class QToolBar;

// The widgets of the main window, named as the design names them; every one
// carries its name as object name, so tests find it as a user would.
struct MainUi
{
    // The client area below the menu bar, as the design measures it.
    static constexpr int ClientWidth = 686;
    static constexpr int ClientHeight = 412;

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
