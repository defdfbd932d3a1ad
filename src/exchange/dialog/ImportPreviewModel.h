#pragma once

#include "ImportPlan.h"

#include <QAbstractTableModel>
#include <vector>

// The rows of an import plan as the preview lists them: a check box with the
// name, then category, address and what the import makes of the row. Rows
// that are already there start unchecked; refused rows cannot be checked.
// Texts from the file are plain data, never markup.
class ImportPreviewModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportPreviewModel)

public:
    enum Column { NameColumn, CategoryColumn, AddressColumn, RemarkColumn, ColumnCount };

    explicit ImportPreviewModel(ImportPlan plan, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const ImportPlan &plan() const { return m_plan; }
    int checkedCount() const { return m_checkedCount; }
    // The values of the checked rows, in file order.
    std::vector<QVariantList> checkedRows() const;

Q_SIGNALS:
    void checkedCountChanged();

private:
    ImportPlan m_plan;
    std::vector<char> m_checked;
    int m_checkedCount = 0;
};
