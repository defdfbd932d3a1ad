/*
 * Builds and runs the search dialog. setupUi lays the widgets out at fixed positions, and the
 * constructor attaches a SearchResultList model to the tree view and wires the buttons, the F1
 * key, the header and double-clicks to the slots. Start search fills the model from one
 * CatalogTable::searchRows query and shows the count. A double-click hands the result's category
 * view to the m_selectCategory callback, moves the catalogue to the result's row and closes the
 * dialog.
 */
#include "TfrSearch.h"

#include "CatalogTable.h"
#include "ErrorBox.h"
#include "FormWidgets.h"
#include "HelpSystem.h"
#include "SearchResultList.h"
#include "SearchRules.h"
#include "WindowFont.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QStyle>
#include <QTreeView>

#include <optional>

namespace {

using FormWidgets::label;

} // namespace

void SearchUi::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("frSearch"));
    dialog->setWindowTitle(QStringLiteral("Search"));
    WindowFont::apply(dialog);
    dialog->setFixedSize(TfrSearch::ClientWidth, TfrSearch::ClientHeight);

    lSearchFor = label(QStringLiteral("Search for:"), dialog, "lSearchFor", 8, 9);
    eFor = new QLineEdit(dialog);
    eFor->setObjectName(QStringLiteral("eFor"));
    // The box ends at x 338 (72 + 266), the same right edge as the result list (5 + 333).
    eFor->setGeometry(72, 6, 266, 21);
    lSearchFor->setBuddy(eFor);

    lSearchIn = label(QStringLiteral("Search in:"), dialog, "lSearchIn", 8, 34);
    eIn = new QComboBox(dialog);
    eIn->setObjectName(QStringLiteral("eIn"));
    eIn->setGeometry(72, 31, 145, 21);
    // bOKClick turns the combo's current text back into a scope with SearchRules::scopeFor, so
    // these entries must be texts that scopeFor knows.
    for (const char *entry : SearchRules::ScopeEntries)
        eIn->addItem(QString::fromLatin1(entry));
    lSearchIn->setBuddy(eIn);

    Label2 = label(QStringLiteral("Search results:"), dialog, "Label2", 126, 57, true);

    ListView = new QTreeView(dialog);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setGeometry(5, 72, 333, 149);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);
    ListView->setAllColumnsShowFocus(true);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list is read-only with whole-row, single selection; ListViewDblClick reads only the
    // first selected row.
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->header()->setSectionsClickable(true);
    ListView->header()->setSectionsMovable(false);
    ListView->header()->setStretchLastSection(false);

    Label1 = new QLabel(dialog);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 224, 250, 15);

    QStyle *style = dialog->style();
    auto button = [&](const char *name, const QString &caption, QStyle::StandardPixmap icon, int x, int width) {
        auto *b = new QPushButton(style->standardIcon(icon), caption, dialog);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 243, width, 25);
        // With auto-default off on every button and setDefault on bOK alone, Enter starts a search
        // while bOK is enabled.
        b->setAutoDefault(false);
        return b;
    };
    bOK = button("bOK", QStringLiteral("Start search"), QStyle::SP_FileDialogContentsView, 88, 91);
    bOK->setDefault(true);
    bCancel = button("bCancel", QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, 184, 75);
    bHelp = button("bHelp", QStringLiteral("&Help"), QStyle::SP_DialogHelpButton, 264, 75);

    // Tab runs from the two inputs through the buttons and ends at the result list.
    QWidget::setTabOrder(eFor, eIn);
    QWidget::setTabOrder(eIn, bOK);
    QWidget::setTabOrder(bOK, bCancel);
    QWidget::setTabOrder(bCancel, bHelp);
    QWidget::setTabOrder(bHelp, ListView);
}

TfrSearch::TfrSearch(CatalogTable *table, CategorySelection selectCategory, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_table(table), m_selectCategory(std::move(selectCategory))
{
    m_ui.setupUi(this);
    m_results = new SearchResultList(this);
    m_ui.ListView->setModel(m_results);
    // Name and category columns take 245 + 65 = 310 of the view's 333 pixels.
    m_ui.ListView->setColumnWidth(SearchResultList::NameColumn, 245);
    m_ui.ListView->setColumnWidth(SearchResultList::CategoryColumn, 65);

    connect(m_ui.eFor, &QLineEdit::textChanged, this, &TfrSearch::eForChange);
    connect(m_ui.bOK, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { bOKClick(); }); });
    // Cancel closes at once; there is nothing to undo, since the dialog writes nothing.
    connect(m_ui.bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui.bHelp, &QPushButton::clicked, this, &TfrSearch::bHelpClick);
    // F1 opens the same topic as the Help button.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &TfrSearch::bHelpClick);
    connect(m_ui.ListView, &QAbstractItemView::doubleClicked, this,
            [this] { ErrorBox::guard([this] { ListViewDblClick(); }); });
    // Header clicks only sort because setupUi made the sections clickable.
    connect(m_ui.ListView->header(), &QHeaderView::sectionClicked, this, &TfrSearch::ListViewColumnClick);

    // Opens with the first scope and with Start search disabled until something is typed.
    FormCreate();
}

TfrSearch::~TfrSearch() = default;

void TfrSearch::FormCreate()
{
    m_ui.eIn->setCurrentIndex(0);
    m_ui.bOK->setEnabled(false);
}

void TfrSearch::eForChange()
{
    // An empty search text never reaches searchRows: the button is off, and so is Enter through
    // it.
    m_ui.bOK->setEnabled(!m_ui.eFor->text().isEmpty());
}

void TfrSearch::bOKClick()
{
    // The list is emptied before the query, so a search that throws leaves no stale results, and
    // the scope guard below still writes a count of zero.
    m_results->clear();
    // The count line tells of a failed search too: it found nothing.
    const auto showCount = qScopeGuard([this] { m_ui.Label1->setText(SearchRules::countText(m_results->rowCount())); });
    const SearchRules::Scope scope = SearchRules::scopeFor(m_ui.eIn->currentText());
    // The whole catalogue is searched in one query, whatever view the main
    // window shows (a result opens its own category view anyway); the
    // catalogue's current row and view stay as they are.
    const std::vector<CatalogTable::NameHit> hits =
        m_table->searchRows(m_ui.eFor->text(), scope.category, scope.favoritesOnly);
    std::vector<SearchResultList::Result> results;
    results.reserve(hits.size());
    // Each hit keeps its id, which ListViewDblClick uses to find the row again.
    for (const CatalogTable::NameHit &hit : hits)
        results.push_back({hit.name, hit.category, hit.id});
    m_results->setResults(std::move(results));
}

void TfrSearch::ListViewDblClick()
{
    const QModelIndexList selected = m_ui.ListView->selectionModel()->selectedRows();
    // With no row selected the double-click does nothing and the dialog stays open.
    if (selected.isEmpty())
        return;
    const SearchResultList::Result result = m_results->resultAt(selected.first().row());
    const auto selection = SearchRules::selectionForResult(result.category);
    // A result whose category no view lists is ignored and the dialog stays open.
    if (!selection)
        return;
    // The category view is selected before the catalogue row is moved.
    m_selectCategory(*selection);
    // The result's own row; should it have gone since the search, the first
    // row of the catalogue with this name, letter case ignored.
    if (!m_table->moveToId(result.id)) {
        std::optional<qint64> first;
        for (const CamletListRow &row : m_table->listRows()) {
            // The smallest id among the rows whose name matches wins: with rows 12 and 7 both
            // named "Harbor", the catalogue moves to 7.
            if (row.name.compare(result.name, Qt::CaseInsensitive) == 0 && (!first || row.id < *first))
                first = row.id;
        }
        if (first)
            m_table->moveToId(*first);
    }
    // The dialog closes whether or not a row was found.
    reject();
}

void TfrSearch::ListViewColumnClick(int column)
{
    // Each click sorts ascending; clicking the same column again does not reverse the order.
    m_results->sortAscending(column);
}

void TfrSearch::bHelpClick()
{
    // Context 8, the search topic, shared by the Help button and F1.
    HelpSystem::showContext(HelpContext);
}
