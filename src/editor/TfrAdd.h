#pragma once

#include "AddLogin.h"
#include "AddUi.h"
#include "CamletForm.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QVariantList>

class AddPreview;
class CatalogTable;

// The camlet editor: enters a new camlet or changes one, on the row that its
// opener has put into insert state (add) or edit state (edit) in the catalogue
// table. OK writes all seventeen values into the row and posts it; Cancel and
// the close box cancel the pending row. It can try the picture address first
// in its preview; OK, Cancel and closing wait for a running preview's abort
// to end, with the dialog disabled meanwhile. The opener gives the mode,
// which decides the caption and the help topic, shows the dialog modally and
// deletes it afterwards.
class TfrAdd final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrAdd)

public:
    enum class Mode { Add, Edit };

    // settingsFile: where the preview's download reads the proxy settings.
    TfrAdd(Mode mode, CatalogTable *table, const QString &settingsFile = QString(), QWidget *parent = nullptr);
    ~TfrAdd() override;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private Q_SLOTS:
    void FormShow();
    void PictureURLChange();
    void NameChange();
    void CategoryChange();
    void sColorMouseDown();
    void chbPreviewClick();
    void bOK_AddClick();
    void bCancel_AddClick();
    void bHelp_AddClick();

private:
    void PictureURLExit(QWidget *to, Qt::FocusReason reason);
    void FormClose();
    void setOkState();
    void storeAndClose();
    void cancelAndClose();
    bool isPending() const;
    CamletFormValues formValues() const;
    void showValues(const CamletFormValues &values);
    // Makes the fields too long to edit read-only and says so.
    void lockTooLong(const QList<int> &fields);

    AddUi m_ui;
    AddLogin m_login{m_ui};
    Mode m_mode;
    CatalogTable *m_table;
    AddPreview *m_preview;
    QString m_loadedUrl;            // the row's picture address when an edit began
    QVariantList m_storedRow;       // the edited row as read when the dialog opened
    CamletFormValues m_shownValues; // the controls as they came up, read back from them
    QColor m_lastChosenColor = Qt::black;
    bool m_shown = false;
    QString m_warnedUrl; // the address the user was last warned about
};
