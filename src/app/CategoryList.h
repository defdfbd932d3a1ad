#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <cstddef>

class CamletListModel;
class CatalogTable;
class QWidget;
struct MainUi;

// The main window's category view: the list of the camlets of the category
// on show, kept in step with the catalogue table's current row, with that
// row's details and the counts below the list.
class CategoryList final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryList)

public:
    // How often the catalogue file is looked at for other programs' commits.
    static constexpr int FollowIntervalMs = 1000;

    // ui: the main window's widgets, window: the main window, parent of this.
    CategoryList(CatalogTable *table, MainUi &ui, QWidget *window);

    CamletListModel &model() const { return *m_model; }
    // The category whose filter is in force, by vocabulary index; -1 for none.
    int shownView() const { return m_shownView; }

    // Filters the table on the category, highlights its button and gives the
    // list the focus.
    void select(std::size_t index);
    // Enables the commands that need a row; an empty view clears the details.
    void refreshCommandState();
    void showStatistics();
    // Makes the camlet the table's current row, and the list's where it lists it.
    void makeCurrent(qint64 id);
    // The check window's Delete and Move, on camlets that may lie outside the
    // category on show; the caption is stored as the move dialog stores it.
    void deleteRows(const QList<qint64> &ids);
    void moveRows(const QList<qint64> &ids, const QString &caption);
    // The check's sign beside each name, from the results kept in the folder.
    void loadCheckResults(const QString &catalogFolder);
    // From now on, what other programs commit to the catalogue (a check or an
    // import run beside the window) reaches the list within a second, which
    // keeps its current row and scroll position.
    void followCatalogFile(const QString &catalogFolder);

private:
    void showCurrentRow();
    void followOtherWriters();

    CatalogTable *m_table;
    MainUi &m_ui;
    QWidget *m_window;
    CamletListModel *m_model;
    int m_shownView = -1;
    // A new category view is on its way to the list: its first row becomes current.
    bool m_firstRowOnReload = false;
    QString m_followedFolder;
};
