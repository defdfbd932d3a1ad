#pragma once

#include <QStyledItemDelegate>

// Draws the camlet list's cells: the current row in the selection colours but
// a name in its own colour, and no focus rectangle on any cell.
class CamletItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CamletItemDelegate)

public:
    explicit CamletItemDelegate(QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
