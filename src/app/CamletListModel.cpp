#include "CamletListModel.h"

#include "CatalogTable.h"
#include "DisplayAddress.h"
#include "DisplayText.h"
#include "NameStyle.h"

#include <QCollatorSortKey>
#include <QColor>
#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace {

const char *const ColumnFields[] = {"Name", "Country", "Continent", "Type"};

} // namespace

CamletListModel::CamletListModel(CatalogTable *table, QObject *parent) : QAbstractTableModel(parent), m_table(table)
{
    askTableForOrder();
}

void CamletListModel::askTableForOrder()
{
    if (m_table)
        m_table->setListOrder(QString::fromLatin1(ColumnFields[m_sortColumn]), m_sortOrder);
}

int CamletListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int CamletListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount + (m_checks.empty() ? 0 : 1);
}

void CamletListModel::setCheckResults(std::map<qint64, HealthStore::Stored> results)
{
    // The column comes or goes, or its cells change: never a reset, which
    // would lose the current row.
    const bool had = !m_checks.empty();
    const bool has = !results.empty();
    if (!had && has) {
        beginInsertColumns({}, CheckColumn, CheckColumn);
        m_checks = std::move(results);
        endInsertColumns();
    } else if (had && !has) {
        beginRemoveColumns({}, CheckColumn, CheckColumn);
        m_checks.clear();
        endRemoveColumns();
    } else {
        m_checks = std::move(results);
        if (has && rowCount() > 0)
            Q_EMIT dataChanged(index(0, CheckColumn), index(rowCount() - 1, CheckColumn));
    }
}

namespace {

// A tip shows one line of the detail: wider than this it runs off the screen.
constexpr int TipLength = 300;

QVariant checkCell(const HealthStore::Stored &check, int role)
{
    using CamletHealth::Status;
    switch (role) {
    case Qt::DisplayRole:
        return check.status == Status::Ok          ? QStringLiteral("\u2714")
               : check.status == Status::Unchanged ? QStringLiteral("=")
                                                   : QStringLiteral("\u2718");
    case Qt::ForegroundRole:
        return check.status == Status::Ok          ? QColor(0, 128, 0)
               : check.status == Status::Unchanged ? QColor(128, 128, 0)
                                                   : QColor(192, 0, 0);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ToolTipRole:
        // Escaped into a rich text of its own, so a server's words show as
        // written and never as markup; cut as every stored text on screen
        // is, since a tip of megabytes takes seconds to lay out.
        return QStringLiteral("<p style='white-space:pre'>%1, checked %2<br>%3</p>")
            .arg(CamletHealth::word(check.status),
                 check.checkedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                 DisplayText::forDisplay(DisplayText::address(check.detail), TipLength).toHtmlEscaped());
    default:
        return {};
    }
}

} // namespace

const QString &CamletListModel::cellText(const CamletListRow &row, int column) const
{
    switch (column) {
    case CountryColumn:
        return row.country;
    case ContinentColumn:
        return row.continent;
    case TypeColumn:
        return row.type;
    default:
        return row.name;
    }
}

QVariant CamletListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CamletListRow &row = rowAt(index.row());
    if (index.column() == CheckColumn) {
        const auto check = m_checks.find(row.id);
        return check == m_checks.end() ? QVariant() : checkCell(check->second, role);
    }
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText::forDisplay(cellText(row, index.column()));
    case Qt::FontRole:
        if (index.column() == NameColumn && (row.bold || row.italic || row.underline))
            return NameStyle::font(row, QFont());
        return {};
    case Qt::ForegroundRole:
        if (index.column() == NameColumn) {
            if (const auto color = NameStyle::color(row.color))
                return *color;
        }
        return {};
    default:
        return {};
    }
}

QVariant CamletListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const captions[] = {"Name", "Country (State)", "Continent", "Type"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}

Qt::ItemFlags CamletListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void CamletListModel::reload()
{
    beginResetModel();
    m_rows = m_table && m_table->isOpen() ? m_table->listRows() : std::vector<CamletListRow>();
    // Already in list order: the table's query sorted them.
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    indexRows();
    endResetModel();
}

void CamletListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<qint64> ids;
    ids.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        ids.push_back(rowAt(index.row()).id);
    m_sortColumn = column;
    m_sortOrder = order;
    askTableForOrder();
    applySort();
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i)
        after << index(rowOfId(ids[size_t(i)]), before[i].column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CamletListModel::applySort()
{
    // Sorted stably from ID order, so equal texts stay in ID order, as the
    // catalogue's query lists them.
    const std::vector<size_t> order = m_collation.listOrder(
        m_byId.size(), [&](size_t i) -> const QString & { return cellText(m_rows[size_t(m_byId[i])], m_sortColumn); },
        m_sortOrder == Qt::DescendingOrder);
    m_order.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        m_order[i] = m_byId[order[i]];
    indexRows();
}

void CamletListModel::indexRows()
{
    const size_t n = m_rows.size();
    m_position.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_position[size_t(m_order[i])] = int(i);
    // Sorted as (ID, index) pairs side by side: far fewer cache misses than
    // comparing through the rows themselves.
    std::vector<std::pair<qint64, int>> byId(n);
    for (size_t i = 0; i < n; ++i)
        byId[i] = {m_rows[i].id, int(i)};
    std::sort(byId.begin(), byId.end());
    m_byId.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_byId[i] = byId[i].second;
}

int CamletListModel::rowOfId(qint64 id) const
{
    const auto it = std::lower_bound(m_byId.begin(), m_byId.end(), id,
                                     [&](int index, qint64 value) { return m_rows[size_t(index)].id < value; });
    if (it == m_byId.end() || m_rows[size_t(*it)].id != id)
        return -1;
    return m_position[size_t(*it)];
}

int CamletListModel::findNamePrefix(const QString &prefix) const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (rowAt(i).name.startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}
