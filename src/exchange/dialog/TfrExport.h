#pragma once

#include "CatalogTable.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The export dialog's widgets.
struct ExportUi
{
    QLabel *lFile;
    QLineEdit *FileName;
    QPushButton *bBrowse;
    QComboBox *FileType;
    QRadioButton *ScopeCategory, *ScopeSelected, *ScopeAll;
    QPushButton *bOK, *bCancel;

    void setupUi(QDialog *dialog);
};

// Asks for a file and which camlets go into it (the category on show, the
// selected camlet, the whole catalogue) and writes them. The format follows
// the file's extension; a name without a known one gets the chosen type's.
class TfrExport final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrExport)

public:
    // category: the caption of the category on show.
    TfrExport(CatalogTable *table, const QString &category, QWidget *parent = nullptr);
    ~TfrExport() override;

    // After OK: the file written and how many camlets it holds.
    const QString &writtenPath() const { return m_writtenPath; }
    int writtenCount() const { return m_writtenCount; }
    // Camlets with a login written with their user name only.
    int passwordsLeftOut() const { return m_passwordsLeftOut; }

    // Where the file dialogs of import and export start: the user's documents.
    static QString startFolder();

private Q_SLOTS:
    void bOKClick();
    void bBrowseClick();

private:
    QString chosenPath() const;

    ExportUi m_ui;
    CatalogTable *m_table;
    QString m_writtenPath;
    int m_writtenCount = 0;
    int m_passwordsLeftOut = 0;
};
