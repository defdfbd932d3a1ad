#include "CamletGrid.h"

#include "CamletItemDelegate.h"
#include "CamletListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

CamletGrid::CamletGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setShowGrid(false);
    setItemDelegate(new CamletItemDelegate(this));
    setWordWrap(false);
    setTabKeyNavigation(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFrameShape(QFrame::StyledPanel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setMinimumSectionSize(RowHeight);
    horizontalHeader()->setFixedHeight(HeaderHeight);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QFont headerFont = horizontalHeader()->font();
    headerFont.setBold(true);
    horizontalHeader()->setFont(headerFont);
    QPalette headerPalette = horizontalHeader()->palette();
    headerPalette.setColor(QPalette::ButtonText, palette().color(QPalette::Highlight));
    horizontalHeader()->setPalette(headerPalette);
    setSortingEnabled(true);
    m_searchReset.setSingleShot(true);
    m_searchReset.setInterval(QApplication::keyboardInputInterval());
    connect(&m_searchReset, &QTimer::timeout, this, [this] { m_search.clear(); });
}

void CamletGrid::setListModel(CamletListModel *model)
{
    m_model = model;
    setModel(model);
    // A column that comes or goes (the last check's) takes its share anew.
    connect(model, &QAbstractItemModel::columnsInserted, this, &CamletGrid::stretchColumns);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &CamletGrid::stretchColumns);
    horizontalHeader()->setSortIndicator(CamletListModel::NameColumn, Qt::AscendingOrder);
    stretchColumns();
}

void CamletGrid::setColumnProportions(const QList<int> &proportions)
{
    m_proportions = proportions;
    stretchColumns();
}

void CamletGrid::stretchColumns()
{
    if (!model() || m_proportions.isEmpty())
        return;
    const int total = std::accumulate(m_proportions.begin(), m_proportions.end(), 0);
    // Columns beyond the proportions (the last check's sign) are narrow and
    // fixed; the others share what is left as before.
    constexpr int NarrowWidth = 22;
    const int extra = std::max(0, model()->columnCount() - int(m_proportions.size()));
    for (int i = 0; i < extra; ++i)
        setColumnWidth(int(m_proportions.size()) + i, NarrowWidth);
    const int available = viewport()->width() - extra * NarrowWidth;
    int used = 0;
    for (int i = 0; i < m_proportions.size(); ++i) {
        const int width = i + 1 < m_proportions.size() ? available * m_proportions[i] / total : available - used;
        setColumnWidth(i, width);
        used += width;
    }
}

void CamletGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    stretchColumns();
}

void CamletGrid::keyboardSearch(const QString &search)
{
    if (!m_model || search.isEmpty())
        return;
    m_search += search;
    m_searchReset.start();
    const int row = m_model->findNamePrefix(m_search);
    if (row >= 0)
        setCurrentIndex(m_model->index(row, CamletListModel::NameColumn));
}

void CamletGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    // Reported in the list's own coordinates, the header row included.
    const QPoint pos = event->position().toPoint() + viewport()->pos();
    Q_EMIT mousePressed(event->button(), event->modifiers(), pos);
}

void CamletGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        Q_EMIT deleteRequested();
        return;
    }
    // Enter opens the current row as a double click does; the view's own
    // "activated" would open it twice on a double click.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentIndex().isValid()) {
        event->accept();
        Q_EMIT openRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}
