#pragma once

#include "WallCamlet.h"

#include <QList>
#include <QMargins>
#include <QWidget>

class DownloadScheduler;
class QAction;
class QScrollArea;
class QTimer;
class WallGrid;
class WallRefresher;
class WindowCoverage;

// The camera wall of one category: every camlet of it as a tile that keeps
// refreshing, in one resizable window. Its size, place and full-screen state
// are remembered per category. It opens no viewer itself: it asks for one.
class TfrWall final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrWall)

public:
    // The wall's topic in the help file.
    static constexpr int HelpContext = 30;

    // The tiles download in the scheduler's lane that all walls share.
    TfrWall(const QString &category, const QList<WallCamlet> &camlets, DownloadScheduler *scheduler, int lane,
            const QString &settingsFile, QWidget *parent = nullptr);
    ~TfrWall() override;

    QString category() const { return m_category; }
    WallRefresher *refresher() const { return m_refresher; }
    // Whether the wall opened where it was last closed; if not, its opener places it.
    bool placeRestored() const { return m_placeRestored; }

Q_SIGNALS:
    void viewRequested(qint64 id);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Ui
    {
        QScrollArea *Tiles;
        WallGrid *Grid;
        QAction *FullScreen;
        QAction *LeaveFullScreen;
        QAction *CloseWall;
    };

    void FullScreenClick();
    void LeaveFullScreenClick();
    void TileOpen(int index);
    void restorePlace();
    void savePlace();
    void relayout();
    void updateVisibleTiles();
    // Minimised, or covered where the window system says so: no downloads.
    void updateWallHidden();

    Ui m_ui{};
    QString m_category;
    QString m_settingsFile;
    QList<qint64> m_ids;
    WallRefresher *m_refresher;
    QTimer *m_ageTimer;
    WindowCoverage *m_coverage;
    bool m_placeRestored = false;
    QMargins m_frame; // the window manager's frame, as last seen around the normal window
};
