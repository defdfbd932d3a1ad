#include "CamletItemDelegate.h"

#include <QColor>

CamletItemDelegate::CamletItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void CamletItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
    // A coloured name keeps its colour on the selection's background.
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.canConvert<QColor>() && (option->state & QStyle::State_Selected)) {
        const QColor colour = foreground.value<QColor>();
        option->palette.setColor(QPalette::Active, QPalette::HighlightedText, colour);
        option->palette.setColor(QPalette::Inactive, QPalette::HighlightedText, colour);
    }
}
