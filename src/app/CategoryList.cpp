#include "CategoryList.h"

#include "CamletGrid.h"
#include "CamletListModel.h"
#include "CamletLogins.h"
#include "CatalogCommandRules.h"
#include "CatalogError.h"
#include "CatalogTable.h"
#include "Categories.h"
#include "DisplayText.h"
#include "ErrorBox.h"
#include "FlatButton.h"
#include "HealthStore.h"
#include "MainUi.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <utility>

CategoryList::CategoryList(CatalogTable *table, MainUi &ui, QWidget *window)
    : QObject(window), m_table(table), m_ui(ui), m_window(window)
{
    m_model = new CamletListModel(m_table, window);
    m_model->setObjectName(QStringLiteral("CamletsModel"));
    m_ui.Camlets->setListModel(m_model);
    m_ui.Camlets->setColumnProportions({290, 154, 97, 66});

    connect(m_table, &CatalogTable::dataChanged, this, [this] {
        // A new category view starts on its first row in list order; chosen
        // here, so that a command that announces the view later (a post and
        // a switch held back together) gets the same.
        const bool firstRow = std::exchange(m_firstRowOnReload, false);
        m_model->reload();
        if (firstRow && m_model->rowCount() > 0)
            m_ui.Camlets->setCurrentIndex(m_model->index(0, CamletListModel::NameColumn));
        showCurrentRow();
    });
    connect(m_table, &CatalogTable::currentChanged, this, &CategoryList::showCurrentRow);
    connect(m_ui.Camlets->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && m_table->state() == CatalogTable::State::Browse)
                    ErrorBox::guard([&] { m_table->moveToId(m_model->rowAt(current.row()).id); });
            });
}

void CategoryList::select(std::size_t index)
{
    const Categories::Category &category = Categories::All.at(index);
    for (size_t i = 0; i < m_ui.categoryButtons.size(); ++i)
        m_ui.categoryButtons[i]->setFaceColor(i == index ? QColor::fromRgb(FlatButton::HighlightColor)
                                                         : m_window->palette().color(QPalette::Button));
    const auto choice = CatalogCommandRules::chooseView(m_shownView, index, m_table->isOpen());
    m_shownView = int(index);
    const qint64 current = choice.keepCurrentRow ? m_table->currentId() : -1;
    m_firstRowOnReload = choice.firstRowOnReload;
    {
        // The list hears of the new filter once, not once per setting.
        m_table->disableControls();
        const auto resume = qScopeGuard([this] { m_table->enableControls(); });
        m_table->setFilterCaseInsensitive(true);
        m_table->setFilter(QString::fromLatin1(category.filterField), QString::fromLatin1(category.filterValue));
        m_table->setFiltered(true);
        if (current >= 0)
            m_table->moveToId(current);
    }
    m_ui.Camlets->setFocus();
}

void CategoryList::refreshCommandState()
{
    const bool hasRows = m_model->rowCount() > 0;
    for (QAction *a : {m_ui.ViewCamlet, m_ui.EditCamlet, m_ui.DeleteCamlet, m_ui.MoveCamlet})
        a->setEnabled(hasRows);
    if (!hasRows) {
        m_ui.SiteURL->clear();
        m_ui.EmailAddr->clear();
        m_ui.Description->clear();
        m_ui.lCategory->setText(QStringLiteral("0"));
        m_ui.lTotal->setText(QString::number(m_table->recordCount()));
    }
}

void CategoryList::showCurrentRow()
{
    const qint64 id = m_table->currentId();
    const int row = m_model->rowOfId(id);
    if (row >= 0 && m_ui.Camlets->currentIndex().row() != row) {
        const QSignalBlocker blocker(m_ui.Camlets->selectionModel());
        m_ui.Camlets->setCurrentIndex(m_model->index(row, CamletListModel::NameColumn));
        m_ui.Camlets->viewport()->update();
    }
    showStatistics();
}

void CategoryList::showStatistics()
{
    if (m_model->rowCount() == 0)
        return; // refreshCommandState writes the empty view's figures
    m_ui.lCategory->setText(QString::number(m_model->rowCount()));
    m_ui.lTotal->setText(QString::number(m_table->recordCount()));
    ErrorBox::guard([this] {
        m_ui.SiteURL->setText(DisplayText::forDisplay(m_table->fieldAsString(QStringLiteral("Homepage"))));
        m_ui.EmailAddr->setText(DisplayText::forDisplay(m_table->fieldAsString(QStringLiteral("Email"))));
        m_ui.Description->setText(DisplayText::forDisplayLines(m_table->fieldAsString(QStringLiteral("Description"))));
    });
}

void CategoryList::makeCurrent(qint64 id)
{
    const int row = m_model->rowOfId(id);
    if (row >= 0)
        m_ui.Camlets->setCurrentIndex(m_model->index(row, CamletListModel::NameColumn));
    m_table->moveToId(id);
}

void CategoryList::deleteRows(const QList<qint64> &ids)
{
    m_table->deleteRows(ids);
    CamletLogins logins; // their passwords go with them
    for (const qint64 id : ids)
        logins.remove(id);
    refreshCommandState();
    showStatistics();
}

void CategoryList::moveRows(const QList<qint64> &ids, const QString &caption)
{
    m_table->moveRows(ids, CatalogCommandRules::storedCategoryForMove(caption));
}

void CategoryList::loadCheckResults(const QString &catalogFolder)
{
    // The sign in the list is a help, not a need: a catalogue whose results
    // cannot be read lists its camlets without it.
    try {
        m_model->setCheckResults(HealthStore::resultsIn(catalogFolder));
    } catch (const CatalogError &) {
        m_model->setCheckResults({});
    }
}

void CategoryList::followCatalogFile(const QString &catalogFolder)
{
    m_followedFolder = catalogFolder;
    // Looking costs a read of the file's header; SQLite offers no signal
    // for another process's commit.
    auto *timer = new QTimer(this);
    timer->setInterval(FollowIntervalMs);
    connect(timer, &QTimer::timeout, this, [this] { ErrorBox::guard([this] { followOtherWriters(); }); });
    timer->start();
}

void CategoryList::followOtherWriters()
{
    // The list is read again whole: where the user had scrolled to stays.
    QScrollBar *scroll = m_ui.Camlets->verticalScrollBar();
    const int position = scroll->value();
    if (!m_table->followOtherWriters())
        return;
    loadCheckResults(m_followedFolder);
    refreshCommandState();
    // The whole row, also a check column that came with the results.
    if (const QModelIndex current = m_ui.Camlets->currentIndex(); current.isValid())
        m_ui.Camlets->selectionModel()->select(current,
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scroll->setValue(position);
}
