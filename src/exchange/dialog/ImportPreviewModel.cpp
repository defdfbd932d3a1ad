#include "ImportPreviewModel.h"

#include "CamletRecord.h"
#include "DisplayAddress.h"
#include "DisplayText.h"

ImportPreviewModel::ImportPreviewModel(ImportPlan plan, QObject *parent)
    : QAbstractTableModel(parent), m_plan(std::move(plan))
{
    m_checked.reserve(m_plan.rows().size());
    for (const ImportPlan::Row &row : m_plan.rows()) {
        const bool checked = row.verdict == ImportPlan::Verdict::New;
        m_checked.push_back(checked);
        m_checkedCount += checked;
    }
}

int ImportPreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_plan.rows().size());
}

int ImportPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const ImportPlan::Row &row = m_plan.rows()[size_t(index.row())];
    if (role == Qt::CheckStateRole && index.column() == NameColumn) {
        if (row.verdict == ImportPlan::Verdict::Refused)
            return {};
        return m_checked[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
    }
    // No tool tips: Qt would take a text from the file for markup there.
    // Every cell quotes the file, so each is shown as DisplayText shows it.
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        return DisplayText::forDisplay(row.values[CamletRecord::Name].toString());
    case CategoryColumn:
        return DisplayText::forDisplay(row.values[CamletRecord::Category].toString());
    case AddressColumn:
        return DisplayText::forDisplay(DisplayText::address(row.values[CamletRecord::PictureURL].toString()));
    case RemarkColumn: {
        QStringList remarks;
        if (!row.reason.isEmpty())
            remarks.append(row.reason);
        remarks += row.notes;
        return DisplayText::forDisplay(DisplayText::address(remarks.join(QStringLiteral("; "))));
    }
    default:
        return {};
    }
}

bool ImportPreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != NameColumn ||
        m_plan.rows()[size_t(index.row())].verdict == ImportPlan::Verdict::Refused)
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    char &slot = m_checked[size_t(index.row())];
    if (bool(slot) == checked)
        return true;
    slot = checked;
    m_checkedCount += checked ? 1 : -1;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT checkedCountChanged();
    return true;
}

Qt::ItemFlags ImportPreviewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (m_plan.rows()[size_t(index.row())].verdict == ImportPlan::Verdict::Refused)
        return Qt::ItemIsSelectable; // shown, greyed, not checkable
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == NameColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return m_plan.rows()[size_t(section)].line;
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case CategoryColumn:
        return QStringLiteral("Category");
    case AddressColumn:
        return QStringLiteral("Picture address");
    case RemarkColumn:
        return QStringLiteral("Remark");
    default:
        return {};
    }
}

std::vector<QVariantList> ImportPreviewModel::checkedRows() const
{
    std::vector<QVariantList> rows;
    rows.reserve(size_t(m_checkedCount));
    for (size_t i = 0; i < m_checked.size(); ++i) {
        if (m_checked[i])
            rows.push_back(m_plan.rows()[i].values);
    }
    return rows;
}
