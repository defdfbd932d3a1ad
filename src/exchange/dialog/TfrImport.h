#pragma once

#include <QDialog>
#include <QVariantList>

class CatalogTable;
class ImportPreviewModel;
class QLabel;
class QPushButton;
class QTableView;

// The import preview's widgets.
struct ImportUi
{
    QLabel *lFile;
    QTableView *Rows;
    QLabel *lSummary;
    QPushButton *bImport;
    QPushButton *bCancel;

    void setupUi(QDialog *dialog);
};

// Shows what importing a camlet list would do, row by row, before anything
// is written; Import stores the checked rows in one transaction.
class TfrImport final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrImport)

public:
    // defaults: the values a new camlet has in the editor.
    TfrImport(CatalogTable *table, QVariantList defaults, QWidget *parent = nullptr);
    ~TfrImport() override;

    // Reads the file into the preview; false (the reason shown) when it
    // cannot be offered at all.
    bool loadFile(const QString &path);
    // After Import: how many camlets were stored.
    int importedCount() const { return m_importedCount; }

private Q_SLOTS:
    void bImportClick();
    void showSummary();

private:
    ImportUi m_ui;
    CatalogTable *m_table;
    QVariantList m_defaults;
    ImportPreviewModel *m_model = nullptr;
    int m_importedCount = 0;
};
