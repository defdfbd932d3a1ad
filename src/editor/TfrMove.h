#pragma once

#include "CategorySelection.h"

#include <QDialog>

class CatalogTable;
class QComboBox;
class QLabel;
class QPushButton;

// The move dialog's widgets, under their design names.
struct MoveUi
{
    QLabel *Label1 = nullptr;
    QComboBox *Category = nullptr;
    QPushButton *bOK = nullptr;
    QPushButton *bCancel = nullptr;
    QPushButton *bHelp = nullptr;

    // The window's name, caption, font and size.
    void setupWindow(QDialog *dialog);
    // The widgets in it.
    void setupUi(QDialog *dialog);
};

// Gives the current camlet another category. The opener puts the catalogue's
// current row into edit state and shows the dialog modally; OK stores the
// chosen category and switches the main window to it, so that the camlet stays
// in view; every other way out cancels the edit. One dialog serves the run.
class TfrMove final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrMove)

public:
    static constexpr int ClientWidth = 266;
    static constexpr int ClientHeight = 90;
    static constexpr int HelpContext = 9;

    TfrMove(CatalogTable *table, CategorySelection selectCategory, QWidget *parent = nullptr);
    ~TfrMove() override;

    // Closing in any way ends the row's edit state.
    void done(int result) override;
    // Builds the widgets at the first showing.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void FormShow();
    void bOKClick();
    void bCancelClick();
    void bHelpClick();

private:
    void buildForm();
    void FormClose();

    MoveUi m_ui;
    CatalogTable *m_table;
    CategorySelection m_selectCategory;
};
