#pragma once

#include "CamletForm.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>

class CatalogTable;
class ColorSwatch;
class PictureArea;
class PictureFetch;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

struct AddUi
{
    QGroupBox *gbPreview;
    PictureArea *ShowPreview;
    QLabel *lStatus, *PreStatus;

    QGroupBox *gbGeneral;
    QLabel *lPictureURL, *lUpdate;
    QLineEdit *PictureURL, *Update;
    QCheckBox *chbPreview;

    QGroupBox *gbInformation;
    QLabel *lName, *lCategory, *lCountry, *lContinent, *lType, *lDescription;
    QLineEdit *Name;
    QComboBox *Category, *Country, *Continent;
    QLineEdit *CamletType;
    QPlainTextEdit *Description;
    QCheckBox *chbFavorites;

    QGroupBox *gbHighlighting;
    QCheckBox *chbBold, *chbItalic, *chbUnderline;
    QLabel *lColor;
    ColorSwatch *sColor;

    QGroupBox *gbContact;
    QLabel *lOwnerName, *lHomepage, *lEmail, *lICQ;
    QLineEdit *OwnerName, *Homepage, *Email, *ICQ;

    QPushButton *bOK_Add, *bCancel_Add, *bHelp_Add;
    QColorDialog *ColorDialog1;

    void setupUi(QDialog *dialog);
};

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

    // The preview's download file, replaced by every preview.
    static QString previewFileName();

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
    void PrHttpDocData(const QString &text);
    void PrHttpRequestDone(bool success);
    void bOK_AddClick();
    void bCancel_AddClick();
    void bHelp_AddClick();

private:
    void PictureURLExit(QWidget *to, Qt::FocusReason reason);
    void FormClose();
    void setOkState();
    void afterPreviewAborted(std::function<void()> next);
    void previewAbortEnded();
    void askToTrustCertificate();
    void storeAndClose();
    void cancelAndClose();
    bool isPending() const;
    CamletFormValues formValues() const;
    void showValues(const CamletFormValues &values);
    // Makes the fields too long to edit read-only and says so.
    void lockTooLong(const QList<int> &fields);

    AddUi m_ui;
    Mode m_mode;
    CatalogTable *m_table;
    PictureFetch *m_prHttp;
    QString m_settingsFile;
    QSet<QByteArray> m_askedCertificates; // SHA-256 digests already put to the user
    QString m_loadedUrl;                  // the row's picture address when an edit began
    QVariantList m_storedRow;             // the edited row as read when the dialog opened
    CamletFormValues m_shownValues;       // the controls as they came up, read back from them
    QColor m_lastChosenColor = Qt::black;
    bool m_shown = false;
    QString m_warnedUrl; // the address the user was last warned about
    // What waits for the preview's abort to end, and where the focus was.
    std::function<void()> m_afterAbort;
    QPointer<QWidget> m_focusBeforeAbort;
};
