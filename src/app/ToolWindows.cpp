#include "ToolWindows.h"

#include "CamletListModel.h"
#include "CamletLogins.h"
#include "CatalogTable.h"
#include "DisplayText.h"
#include "DownloadScheduler.h"
#include "SettingsFile.h"
#include "TfrCheck.h"
#include "TfrICQ.h"
#include "TfrView.h"
#include "TfrWall.h"
#include "WallRefresher.h"
#include "WindowFinder.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QWidget>
#include <utility>

ToolWindows::ToolWindows(const QString &catalogFolder, CatalogTable *table, QWidget *owner)
    : m_catalogFolder(catalogFolder), m_table(table), m_owner(owner)
{
}

ToolWindows::~ToolWindows()
{
    for (const QPointer<TfrView> &viewer : std::as_const(m_viewers))
        delete viewer.data();
    for (const QPointer<TfrWall> &wall : std::as_const(m_walls))
        delete wall.data();
}

void ToolWindows::setIcqDialog(TfrICQ *dialog)
{
    m_icqDialog = dialog;
}

void ToolWindows::showViewer(const QString &title)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == title) {
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->show();
            window->raise();
            window->activateWindow();
            return;
        }
    }
    if (auto finder = WindowFinder::forDesktop()) {
        if (const auto window = finder->findWindow(title)) {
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

void ToolWindows::showCheck(const QString &category)
{
    if (!m_check) {
        m_check = new TfrCheck(m_catalogFolder, category, m_owner);
        connect(m_check, &TfrCheck::viewRequested, this, &ToolWindows::viewRequested);
        connect(m_check, &TfrCheck::deleteRequested, this, &ToolWindows::deleteRequested);
        connect(m_check, &TfrCheck::moveRequested, this, &ToolWindows::moveRequested);
        connect(m_check, &TfrCheck::resultsChanged, this, &ToolWindows::resultsChanged);
        // Centred on the main window and inside the screen's free area,
        // wherever the main window stands on a small screen.
        WindowPlacement::centreOn(m_check, m_owner);
    } else {
        // Open or not, the window checks the category on show next.
        m_check->setCategory(category);
    }
    m_check->show();
    m_check->raise();
    m_check->activateWindow();
}

void ToolWindows::showWall(const QString &category, const CamletListModel &list)
{
    QPointer<TfrWall> &wall = m_walls[category];
    if (!wall) {
        // All walls share one lane of the program's scheduler, and with it
        // its limits.
        if (m_wallLane < 0)
            m_wallLane = DownloadScheduler::shared().addLane(WallRefresher::PerHost, WallRefresher::Total);
        QList<WallCamlet> camlets;
        const CamletLogins logins;
        for (int row = 0; row < list.rowCount(); ++row) {
            const CamletListRow &listed = list.rowAt(row);
            // The address as downloads take it, the login's password in it:
            // shown anywhere only through DisplayText::address.
            camlets << WallCamlet{
                listed.id, DisplayText::forDisplay(listed.name),
                logins.requestAddress(
                    listed.id,
                    m_table->lookup(QStringLiteral("ID"), listed.id, QStringLiteral("PictureURL")).toString()),
                m_table->lookup(QStringLiteral("ID"), listed.id, QStringLiteral("Update"))};
        }
        wall = new TfrWall(category, camlets, &DownloadScheduler::shared(), m_wallLane, SettingsFile::defaultPath());
        wall->setAttribute(Qt::WA_DeleteOnClose);
        connect(wall, &TfrWall::viewRequested, this, &ToolWindows::viewRequested);
        if (!wall->placeRestored())
            WindowPlacement::centreOn(wall, m_owner);
    }
    wall->setWindowState(wall->windowState() & ~Qt::WindowMinimized);
    wall->show();
    wall->raise();
    wall->activateWindow();
}
