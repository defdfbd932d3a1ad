#include "SearchResultList.h"

#include "CatalogSearch.h"
#include "DisplayText.h"

#include <algorithm>
#include <numeric>

SearchResultList::SearchResultList(QObject *parent) : QAbstractTableModel(parent) {}

void SearchResultList::setResults(std::vector<Result> results)
{
    beginResetModel();
    m_results = std::move(results);
    endResetModel();
}

void SearchResultList::sortAscending(int column)
{
    // The compared form of each text is made once, not once per comparison.
    std::vector<QString> keys;
    keys.reserve(m_results.size());
    for (const Result &r : m_results)
        keys.push_back(CatalogSearch::capitals(column == NameColumn ? r.name : r.category));
    std::vector<std::size_t> order(m_results.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b], Qt::CaseSensitive) < 0; });
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<Result> sorted;
    sorted.reserve(m_results.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(m_results[i]));
    std::vector<int> newRow(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        newRow[order[i]] = int(i);
    m_results = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after << this->index(newRow[std::size_t(index.row())], index.column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int SearchResultList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_results.size());
}

int SearchResultList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SearchResultList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
        return {};
    const Result &r = m_results[std::size_t(index.row())];
    return DisplayText::forDisplay(index.column() == NameColumn ? r.name : r.category);
}

QVariant SearchResultList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? QStringLiteral("Name") : QStringLiteral("Category");
}
