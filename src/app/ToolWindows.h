#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class CamletListModel;
class CatalogTable;
class QWidget;
class TfrCheck;
class TfrICQ;
class TfrView;
class TfrWall;

// The windows the main window opens beside itself: a viewer per camlet, the
// Check Camlets window and a wall per category. It keeps them for the run and
// passes on what they ask of the catalogue as signals of its own.
class ToolWindows final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolWindows)

public:
    // owner: the main window, parent of the check window; viewers and walls
    // are windows of their own. Viewers read and write through table.
    ToolWindows(const QString &catalogFolder, CatalogTable *table, QWidget *owner);
    // Destroys the viewers, then the walls (before the scheduler their
    // downloads hold places in).
    ~ToolWindows() override;

    // The send-ICQ dialog of the run, handed to every viewer opened from here.
    void setIcqDialog(TfrICQ *dialog);
    // An open window with this title, ours or another program's, comes
    // forward; else a viewer of the table's current camlet opens.
    void showViewer(const QString &title);
    // The check window, made at its first use; a hidden one starts on category.
    void showCheck(const QString &category);
    // The category's wall; a new one shows the camlets the list shows.
    void showWall(const QString &category, const CamletListModel &list);

Q_SIGNALS:
    // A camlet the check window or a wall asks to view.
    void viewRequested(qint64 id);
    // The check window's Delete and Move on the camlets it lists.
    void deleteRequested(const QList<qint64> &ids);
    void moveRequested(const QList<qint64> &ids, const QString &category);
    // The check stored new results.
    void resultsChanged();

private:
    QString m_catalogFolder;
    CatalogTable *m_table;
    QWidget *m_owner;
    // Viewers are windows of their own (own task-bar entry, no owner window),
    // so they are destroyed here, after the main window saved its state.
    QList<QPointer<TfrView>> m_viewers;
    QPointer<TfrICQ> m_icqDialog;
    TfrCheck *m_check = nullptr; // made at its first use, then kept for the run
    // One wall per category, each a window of its own like the viewers; their
    // downloads share one scheduler, so all walls together keep its limits.
    QHash<QString, QPointer<TfrWall>> m_walls;
    int m_wallLane = -1; // in the program's scheduler, made with the first wall
};
