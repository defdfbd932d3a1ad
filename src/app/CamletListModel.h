#pragma once

#include "CamletListRow.h"
#include "HealthStore.h"
#include "ListCollation.h"

#include <QAbstractTableModel>
#include <vector>

class CatalogTable;

// The rows of the current category view as the list shows them: loaded from
// the catalogue table whenever the table's rows change, sorted by the chosen
// column in the locale's order without regard to case (rows with equal texts
// in ID order). The table's query hands them over sorted; a header click
// sorts them here, in the same collation.
class CamletListModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CamletListModel)

public:
    enum Column { NameColumn, CountryColumn, ContinentColumn, TypeColumn, ColumnCount };
    // A narrow column after the list's own, shown once any camlet was checked.
    static constexpr int CheckColumn = ColumnCount;

    explicit CamletListModel(CatalogTable *table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order) override;

    const CamletListRow &rowAt(int row) const { return m_rows[m_order[size_t(row)]]; }
    // The list row of a table ID, or -1 when it is not in the view.
    int rowOfId(qint64 id) const;
    // The first row, in list order, whose name begins with the text (any case).
    int findNamePrefix(const QString &prefix) const;

    // Reloads the rows from the table (keeps the sort column and order).
    void reload();
    // The last check's result per camlet ID; the check column shows while
    // there are any.
    void setCheckResults(std::map<qint64, HealthStore::Stored> results);

private:
    const QString &cellText(const CamletListRow &row, int column) const;
    void applySort();
    void indexRows();
    void askTableForOrder();

    CatalogTable *m_table;
    std::vector<CamletListRow> m_rows; // as the table gave them
    std::vector<int> m_order;          // list position -> index into m_rows
    std::vector<int> m_position;       // index into m_rows -> list position
    std::vector<int> m_byId;           // indexes into m_rows in ID order
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    ListCollation m_collation;
    std::map<qint64, HealthStore::Stored> m_checks;
};
