#pragma once

#include "CategorySelection.h"

#include <QDialog>

class CatalogTable;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class SearchResultList;

// The search dialog's widgets, under their design names.
struct SearchUi
{
    QLabel *lSearchFor;
    QLineEdit *eFor;
    QLabel *lSearchIn;
    QComboBox *eIn;
    QPushButton *bOK;
    QPushButton *bCancel;
    QPushButton *bHelp;
    QLabel *Label2;
    QTreeView *ListView;
    QLabel *Label1;

    void setupUi(QDialog *dialog);
};

// Finds camlets by a piece of their name, optionally within one category, and
// takes the main window to a double-clicked result: it selects the result's
// category view and makes the camlet the current row. It writes nothing to the
// catalogue and leaves its current row where it was.
class TfrSearch final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrSearch)

public:
    static constexpr int ClientWidth = 343;
    static constexpr int ClientHeight = 270;
    static constexpr int HelpContext = 8;

    TfrSearch(CatalogTable *table, CategorySelection selectCategory, QWidget *parent = nullptr);
    ~TfrSearch() override;

private Q_SLOTS:
    void FormCreate();
    void eForChange();
    void bOKClick();
    void ListViewDblClick();
    void ListViewColumnClick(int column);
    void bHelpClick();

private:
    SearchUi m_ui;
    SearchResultList *m_results;
    CatalogTable *m_table;
    CategorySelection m_selectCategory;
};
