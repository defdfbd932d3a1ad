#include "TfrWall.h"

#include "ErrorBox.h"
#include "HelpSystem.h"
#include "Registry.h"
#include "SettingsSchema.h"
#include "WallGrid.h"
#include "WallPlaces.h"
#include "WallRefresher.h"
#include "WallTexts.h"
#include "WindowCoverage.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

TfrWall::TfrWall(const QString &category, const QList<WallCamlet> &camlets, DownloadScheduler *scheduler, int lane,
                 const QString &settingsFile, QWidget *parent)
    : QWidget(parent, Qt::Window), m_category(category), m_settingsFile(settingsFile),
      m_refresher(new WallRefresher(scheduler, lane, settingsFile, this)), m_ageTimer(new QTimer(this)),
      m_coverage(new WindowCoverage(this))
{
    setObjectName(QStringLiteral("TfrWall"));
    setWindowTitle(WallTexts::title(category));
    QStringList names;
    for (const WallCamlet &camlet : camlets) {
        m_ids << camlet.id;
        names << camlet.name;
        m_refresher->addTile(camlet.url, camlet.update);
    }

    m_ui.Tiles = new QScrollArea(this);
    m_ui.Tiles->setObjectName(QStringLiteral("Tiles"));
    m_ui.Tiles->setFrameShape(QFrame::NoFrame);
    m_ui.Tiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_ui.Tiles->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_ui.Grid = new WallGrid(m_refresher, names);
    m_ui.Tiles->setWidget(m_ui.Grid);
    m_ui.Tiles->setWidgetResizable(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ui.Tiles);
    setFocusProxy(m_ui.Grid);

    auto action = [this](const char *name, const QString &text, const QKeySequence &keys) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    m_ui.FullScreen = action("FullScreen", QStringLiteral("Full Screen"), QKeySequence(Qt::Key_F11));
    m_ui.LeaveFullScreen = action("LeaveFullScreen", QStringLiteral("Leave Full Screen"), QKeySequence(Qt::Key_Escape));
    m_ui.CloseWall = action("CloseWall", QStringLiteral("Close"), QKeySequence(QStringLiteral("Ctrl+W")));
    connect(m_ui.FullScreen, &QAction::triggered, this, &TfrWall::FullScreenClick);
    connect(m_ui.LeaveFullScreen, &QAction::triggered, this, &TfrWall::LeaveFullScreenClick);
    connect(m_ui.CloseWall, &QAction::triggered, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [] { HelpSystem::showContext(HelpContext); });

    connect(m_ui.Grid, &WallGrid::openRequested, this, &TfrWall::TileOpen);
    connect(m_ui.Grid, &WallGrid::aspectChanged, this, &TfrWall::relayout);
    connect(m_ui.Grid, &WallGrid::focusMoved, this, [this](QRect tile) {
        m_ui.Tiles->ensureVisible(tile.center().x(), tile.center().y(), tile.width() / 2, tile.height() / 2);
    });
    connect(m_coverage, &WindowCoverage::coveredChanged, this, &TfrWall::updateWallHidden);
    for (QScrollBar *bar : {m_ui.Tiles->verticalScrollBar(), m_ui.Tiles->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &TfrWall::updateVisibleTiles);

    // The ages on the bands move on by the second; only the bands are drawn again.
    m_ageTimer->setInterval(1000);
    connect(m_ageTimer, &QTimer::timeout, this, [this] {
        for (int i = 0; i < m_ids.size(); ++i) {
            const QRect tile = m_ui.Grid->tileRect(i);
            m_ui.Grid->update(tile.adjusted(0, tile.height() - WallLayout::BandHeight - 4, 0, 0));
        }
    });

    resize(800, 600);
    restorePlace();
}

TfrWall::~TfrWall() = default;

void TfrWall::restorePlace()
{
    ErrorBox::guard([this] {
        Registry registry(m_settingsFile);
        const QString stored = registry.openKey(Settings::WallPlaces.keyPath(), true).read(Settings::WallPlaces);
        const auto place = WallPlaces::find(stored, m_category);
        if (!place)
            return;
        // A place on a screen that is gone would leave the wall out of
        // reach, and one larger than the screens costs gigabytes of pixels.
        QList<QRect> screens;
        for (const QScreen *screen : QGuiApplication::screens())
            screens << screen->availableGeometry();
        // The place is the frame's corner and the window's own size: move()
        // puts the frame there, so a wall closed and opened again stays put.
        if (const auto fitted = WallPlaces::fitted(place->geometry, screens)) {
            resize(fitted->size());
            move(fitted->topLeft());
            m_placeRestored = true;
        }
        if (place->fullScreen)
            setWindowState(windowState() | Qt::WindowFullScreen);
    });
}

void TfrWall::savePlace()
{
    ErrorBox::guard([this] {
        Registry registry(m_settingsFile);
        Registry::Key key = registry.openKey(Settings::WallPlaces.keyPath(), true);
        const bool framed = !isFullScreen() && !isMaximized();
        if (framed && !WindowPlacement::frameMargins(this).isNull())
            m_frame = WindowPlacement::frameMargins(this);
        QRect client = framed ? geometry() : normalGeometry();
        if (!client.isValid())
            client = geometry();
        const QRect place(client.topLeft() - QPoint(m_frame.left(), m_frame.top()), client.size());
        key.write(Settings::WallPlaces, WallPlaces::with(key.read(Settings::WallPlaces), m_category,
                                                         WallPlaces::Place{place, isFullScreen()}));
    });
}

void TfrWall::FullScreenClick()
{
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

void TfrWall::LeaveFullScreenClick()
{
    if (isFullScreen())
        setWindowState(windowState() & ~Qt::WindowFullScreen);
}

void TfrWall::TileOpen(int index)
{
    if (index >= 0 && index < m_ids.size())
        Q_EMIT viewRequested(m_ids.at(index));
}

void TfrWall::relayout()
{
    QSize room = m_ui.Tiles->maximumViewportSize();
    WallLayout::Grid grid = WallLayout::arrange(int(m_ids.size()), room, m_ui.Grid->aspect());
    if (grid.scrolls)
        room.rwidth() -= m_ui.Tiles->verticalScrollBar()->sizeHint().width();
    m_ui.Grid->arrange(room);
    updateVisibleTiles();
}

void TfrWall::updateVisibleTiles()
{
    const QRect shown(-m_ui.Grid->pos(), m_ui.Tiles->viewport()->size());
    for (int i = 0; i < m_ids.size(); ++i)
        m_refresher->setTileVisible(i, shown.intersects(m_ui.Grid->tileRect(i)));
}

void TfrWall::updateWallHidden()
{
    m_refresher->setWallHidden(!isVisible() || isMinimized() || m_coverage->isCovered());
}

void TfrWall::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        updateWallHidden();
    QWidget::changeEvent(event);
}

void TfrWall::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
    m_coverage->watch();
    updateWallHidden();
    m_refresher->start();
    m_ageTimer->start();
}

void TfrWall::hideEvent(QHideEvent *event)
{
    m_refresher->setWallHidden(true);
    m_ageTimer->stop();
    QWidget::hideEvent(event);
}

void TfrWall::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The frame of the normal window, for its place when it closes full screen.
    if (const QMargins frame = WindowPlacement::frameMargins(this);
        !frame.isNull() && !isFullScreen() && !isMaximized())
        m_frame = frame;
}

void TfrWall::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TfrWall::closeEvent(QCloseEvent *event)
{
    savePlace();
    QWidget::closeEvent(event);
}
