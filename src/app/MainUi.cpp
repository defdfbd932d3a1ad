#include "MainUi.h"

#include "BandedPopupMenu.h"
#include "CamletGrid.h"
#include "Categories.h"
#include "FlatButton.h"
#include "FormWidgets.h"
#include "ProgramIcons.h"
#include "WindowFont.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <iterator>
#include <tuple>

namespace {

using FormWidgets::label;

QFrame *rule(QWidget *parent, int y)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, y, MainUi::ClientWidth, 2);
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
    ui.ToolBar1->setGeometry(0, 0, MainUi::ClientWidth, 29);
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
    ui.lCategory->resize(MainUi::ClientWidth - ui.lCategory->x(), ui.lCategory->height());
}

} // namespace

void MainUi::setupUi(QMainWindow *window)
{
    window->setObjectName(QStringLiteral("frMain"));
    window->setWindowTitle(QStringLiteral("Glimmerscope"));
    WindowFont::apply(window);

    auto *client = new QWidget(window);
    client->setFixedSize(MainUi::ClientWidth, MainUi::ClientHeight);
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
