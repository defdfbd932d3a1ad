#include "TfrAdd.h"

#include "AddTexts.h"
#include "CamletForm.h"
#include "CamletRecord.h"
#include "CatalogTable.h"
#include "ColorSwatch.h"
#include "CountryList.h"
#include "DigitKeyFilter.h"
#include "ErrorBox.h"
#include "FormWidgets.h"
#include "HelpSystem.h"
#include "JpegDecoder.h"
#include "PictureArea.h"
#include "PictureFetch.h"
#include "PreviewFit.h"
#include "PrivateTempFolder.h"
#include "SettingsFile.h"
#include "TrustQuestion.h"
#include "WindowFont.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <utility>

namespace {

const QString AddCaption = QStringLiteral("Add Camlet");
const QString EditCaption = QStringLiteral("Edit Camlet");
constexpr int AddHelpContext = 6;
constexpr int EditHelpContext = 23;

using FormWidgets::label;
using FormWidgets::placed;

QLineEdit *edit(QWidget *parent, const char *name, const QRect &bounds)
{
    return placed(new QLineEdit(parent), name, bounds);
}

QComboBox *list(QWidget *parent, const char *name, const QStringList &entries, const QRect &bounds)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(false);
    c->addItems(entries);
    c->setCurrentIndex(-1);
    c->setMaxVisibleItems(16);
    c->setGeometry(bounds);
    return c;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text, const QRect &bounds)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(bounds);
    return c;
}

QGroupBox *group(QWidget *parent, const char *name, const QString &title, const QRect &bounds)
{
    return placed(new QGroupBox(title, parent), name, bounds);
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &bounds)
{
    return placed(new QPushButton(text, parent), name, bounds);
}

// Eats the mouse press that moved the focus out of the picture address when
// that move was answered with a message: the press was meant for a control
// the user has not seen the warning for yet.
class PressSwallower final : public QObject
{
public:
    explicit PressSwallower(QWidget *target) : QObject(target)
    {
        target->installEventFilter(this);
        QTimer::singleShot(0, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

void AddUi::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("frAdd"));
    dialog->setFixedSize(520, 363);
    // Group captions sit on the frame line, so that the groups' content fits
    // the heights the layout gives them. A style sheet decides the fonts of
    // the widgets it styles, so the small dialog font is given here too.
    WindowFont::apply(dialog);
    dialog->setStyleSheet(QStringLiteral("QWidget { font-size: %1px; }"
                                         "QLabel#lStatus { font-weight: bold; }"
                                         "QGroupBox { border: 1px solid palette(mid); margin-top: 7px; }"
                                         "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0px; }")
                              .arg(WindowFont::PixelSize));

    gbPreview = group(dialog, "gbPreview", QStringLiteral(" Preview "), QRect(269, 0, 250, 202));
    ShowPreview = new PictureArea(gbPreview);
    ShowPreview->setObjectName(QStringLiteral("ShowPreview"));
    ShowPreview->setGeometry(PreviewFit::HomeLeft, PreviewFit::HomeTop, PreviewFit::BoxWidth, PreviewFit::BoxHeight);
    lStatus = label(QStringLiteral("Status:"), gbPreview, "lStatus", QRect(5, 183, 46, 14));
    PreStatus = label(QString(), gbPreview, "PreStatus", QRect(53, 183, 192, 14));

    gbGeneral = group(dialog, "gbGeneral", QStringLiteral(" General "), QRect(0, 0, 264, 89));
    lPictureURL = label(QStringLiteral("Picture URL:"), gbGeneral, "lPictureURL", QRect(6, 20, 76, 14));
    PictureURL = edit(gbGeneral, "PictureURL", QRect(84, 17, 172, 21));
    lUpdate = label(QStringLiteral("Update (sec):"), gbGeneral, "lUpdate", QRect(6, 44, 76, 14));
    Update = edit(gbGeneral, "Update", QRect(84, 41, 75, 21));
    chbPreview = check(gbGeneral, "chbPreview", QStringLiteral("Show preview"), QRect(6, 66, 120, 17));

    // The description's label stands above the memo: beside it, the label and
    // the memo's fixed width would not fit into the group together.
    gbInformation = group(dialog, "gbInformation", QStringLiteral(" Camlet Information "), QRect(0, 92, 264, 229));
    constexpr int labelLeft = 6, labelWidth = 58, fieldLeft = 64, fieldWidth = 192;
    lName = label(QStringLiteral("Name:"), gbInformation, "lName", QRect(labelLeft, 19, labelWidth, 14));
    Name = edit(gbInformation, "Name", QRect(fieldLeft, 16, fieldWidth, 21));
    lCategory = label(QStringLiteral("Category:"), gbInformation, "lCategory", QRect(labelLeft, 41, labelWidth, 14));
    Category = list(gbInformation, "Category", CamletForm::categories(), QRect(fieldLeft, 38, fieldWidth, 21));
    lCountry = label(QStringLiteral("Country:"), gbInformation, "lCountry", QRect(labelLeft, 63, labelWidth, 14));
    Country = list(gbInformation, "Country", CountryList::countries(), QRect(fieldLeft, 60, fieldWidth, 21));
    lContinent = label(QStringLiteral("Continent:"), gbInformation, "lContinent", QRect(labelLeft, 85, labelWidth, 14));
    Continent = list(gbInformation, "Continent", CountryList::continents(), QRect(fieldLeft, 82, fieldWidth, 21));
    lType = label(QStringLiteral("Type:"), gbInformation, "lType", QRect(labelLeft, 107, labelWidth, 14));
    CamletType = edit(gbInformation, "CamletType", QRect(fieldLeft, 104, fieldWidth, 21));
    lDescription = label(QStringLiteral("Description:"), gbInformation, "lDescription", QRect(labelLeft, 127, 120, 14));
    Description = new QPlainTextEdit(gbInformation);
    Description->setObjectName(QStringLiteral("Description"));
    Description->setTabChangesFocus(true);
    Description->setGeometry(fieldLeft, 142, 192, 68);
    chbFavorites =
        check(gbInformation, "chbFavorites", QStringLiteral("Copy to Favorites"), QRect(fieldLeft, 211, 150, 16));

    gbHighlighting = group(dialog, "gbHighlighting", QStringLiteral(" Highlighting "), QRect(0, 323, 264, 41));
    chbBold = check(gbHighlighting, "chbBold", QStringLiteral("Bold"), QRect(6, 19, 52, 17));
    chbItalic = check(gbHighlighting, "chbItalic", QStringLiteral("Italic"), QRect(62, 19, 56, 17));
    chbUnderline = check(gbHighlighting, "chbUnderline", QStringLiteral("Underline"), QRect(122, 19, 78, 17));
    lColor = label(QStringLiteral("Color"), gbHighlighting, "lColor", QRect(202, 20, 28, 14));
    sColor = new ColorSwatch(gbHighlighting);
    sColor->setObjectName(QStringLiteral("sColor"));
    sColor->setGeometry(232, 14, 26, 23);

    gbContact = group(dialog, "gbContact", QStringLiteral(" Contact Information "), QRect(269, 204, 250, 117));
    constexpr int contactLabelWidth = 108, contactLeft = 116, contactWidth = 128;
    lOwnerName = label(QStringLiteral("Owner Name:"), gbContact, "lOwnerName", QRect(6, 20, contactLabelWidth, 14));
    OwnerName = edit(gbContact, "OwnerName", QRect(contactLeft, 17, contactWidth, 21));
    lHomepage = label(QStringLiteral("Camlet Homepage:"), gbContact, "lHomepage", QRect(6, 44, contactLabelWidth, 14));
    Homepage = edit(gbContact, "Homepage", QRect(contactLeft, 41, contactWidth, 21));
    lEmail = label(QStringLiteral("Email Address:"), gbContact, "lEmail", QRect(6, 68, contactLabelWidth, 14));
    Email = edit(gbContact, "Email", QRect(contactLeft, 65, contactWidth, 21));
    lICQ = label(QStringLiteral("ICQ:"), gbContact, "lICQ", QRect(6, 92, contactLabelWidth, 14));
    ICQ = edit(gbContact, "ICQ", QRect(contactLeft, 89, contactWidth, 21));

    bOK_Add = button(dialog, "bOK_Add", QStringLiteral("OK"), QRect(275, 332, 75, 25));
    bOK_Add->setDefault(true);
    bCancel_Add = button(dialog, "bCancel_Add", QStringLiteral("Cancel"), QRect(355, 332, 75, 25));
    bHelp_Add = button(dialog, "bHelp_Add", QStringLiteral("&Help"), QRect(435, 332, 75, 25));

    ColorDialog1 = new QColorDialog(dialog);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    // Each field is named by its own label, for screen readers too, not by
    // its group's caption.
    const std::pair<QLabel *, QWidget *> buddies[] = {{lPictureURL, PictureURL},
                                                      {lUpdate, Update},
                                                      {lName, Name},
                                                      {lCategory, Category},
                                                      {lCountry, Country},
                                                      {lContinent, Continent},
                                                      {lType, CamletType},
                                                      {lDescription, Description},
                                                      {lColor, sColor},
                                                      {lOwnerName, OwnerName},
                                                      {lHomepage, Homepage},
                                                      {lEmail, Email},
                                                      {lICQ, ICQ}};
    for (const auto &[caption, field] : buddies)
        caption->setBuddy(field);

    // Group by group, each group's controls in order; the picture box takes
    // no focus.
    QWidget *const order[] = {PictureURL, Update,      chbPreview,   Name,    Category,  Country,      Continent,
                              CamletType, Description, chbFavorites, chbBold, chbItalic, chbUnderline, sColor,
                              OwnerName,  Homepage,    Email,        ICQ,     bOK_Add,   bCancel_Add,  bHelp_Add};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

TfrAdd::TfrAdd(Mode mode, CatalogTable *table, const QString &settingsFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_mode(mode), m_table(table)
{
    m_ui.setupUi(this);
    setWindowTitle(mode == Mode::Add ? AddCaption : EditCaption);
    m_settingsFile = settingsFile.isEmpty() ? SettingsFile::defaultPath() : settingsFile;
    m_prHttp = new PictureFetch(this, m_settingsFile);
    m_prHttp->setObjectName(QStringLiteral("PrHttp"));

    DigitKeyFilter::attach(m_ui.Update);
    DigitKeyFilter::attach(m_ui.ICQ);
    m_ui.PictureURL->installEventFilter(this);

    connect(m_ui.PictureURL, &QLineEdit::textChanged, this, &TfrAdd::PictureURLChange);
    connect(m_ui.Name, &QLineEdit::textChanged, this, &TfrAdd::NameChange);
    connect(m_ui.Category, &QComboBox::currentIndexChanged, this, &TfrAdd::CategoryChange);
    connect(m_ui.sColor, &ColorSwatch::mousePressed, this, &TfrAdd::sColorMouseDown);
    connect(m_ui.sColor, &ColorSwatch::spacePressed, this, &TfrAdd::sColorMouseDown);
    for (QCheckBox *box : {m_ui.chbPreview, m_ui.chbFavorites, m_ui.chbBold, m_ui.chbItalic, m_ui.chbUnderline})
        connect(box, &QCheckBox::clicked, this, &TfrAdd::chbPreviewClick);
    connect(m_prHttp, &PictureFetch::statusText, this, &TfrAdd::PrHttpDocData);
    connect(m_prHttp, &PictureFetch::finished, this, &TfrAdd::PrHttpRequestDone);
    // After the preview has shown how its download ended.
    connect(m_prHttp, &PictureFetch::finished, this, &TfrAdd::previewAbortEnded);
    connect(m_ui.bOK_Add, &QPushButton::clicked, this, &TfrAdd::bOK_AddClick);
    connect(m_ui.bCancel_Add, &QPushButton::clicked, this, &TfrAdd::bCancel_AddClick);
    connect(m_ui.bHelp_Add, &QPushButton::clicked, this, &TfrAdd::bHelp_AddClick);
    // F1 opens the same topic as the Help button.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &TfrAdd::bHelp_AddClick);
}

TfrAdd::~TfrAdd() = default;

QString TfrAdd::previewFileName()
{
    // The private folder of this run, not a shared folder where another user
    // could put a file or a link under the known name first.
    const QString folder = PrivateTempFolder::path();
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/Preview.jpg");
}

bool TfrAdd::isPending() const
{
    const CatalogTable::State state = m_table->state();
    return state == CatalogTable::State::Insert || state == CatalogTable::State::Edit;
}

// --- opening -----------------------------------------------------------------

void TfrAdd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrAdd::FormShow()
{
    ErrorBox::guard([this] {
        if (m_table->state() == CatalogTable::State::Edit) {
            // The row as stored, nulls and all: what OK leaves alone must go
            // back exactly as it came.
            m_storedRow.clear();
            for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
                m_storedRow << m_table->fieldValue(QLatin1String(CamletRecord::Fields[i].name));
            const CamletFormValues values = CamletForm::fromRow(m_storedRow);
            showValues(CamletForm::forEditing(values));
            lockTooLong(CamletForm::tooLongToEdit(values));
            m_loadedUrl = m_ui.PictureURL->text();
        } else {
            m_ui.sColor->setColorValue(quint32(m_table->fieldAsInteger(QStringLiteral("Color"))));
            m_ui.PictureURL->setText(AddTexts::urlStart());
        }
    });
    // As the controls give it back: what a control makes of a value on its own
    // is no change of the user's.
    m_shownValues = formValues();
    setOkState();
    m_ui.PictureURL->setFocus(Qt::OtherFocusReason);
}

void TfrAdd::lockTooLong(const QList<int> &fields)
{
    if (fields.isEmpty())
        return;
    const std::pair<int, QWidget *> controls[] = {
        {CamletRecord::Name, m_ui.Name},
        {CamletRecord::PictureURL, m_ui.PictureURL},
        {CamletRecord::Description, m_ui.Description},
        {CamletRecord::Update, m_ui.Update},
        {CamletRecord::Type, m_ui.CamletType},
        {CamletRecord::Homepage, m_ui.Homepage},
        {CamletRecord::Email, m_ui.Email},
        {CamletRecord::Icq, m_ui.ICQ},
        {CamletRecord::OwnerName, m_ui.OwnerName},
    };
    QStringList names;
    for (const auto &[field, control] : controls) {
        if (!fields.contains(field))
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(control))
            line->setReadOnly(true);
        else
            m_ui.Description->setReadOnly(true);
        control->setToolTip(AddTexts::tooLongToEditTip());
        names << AddTexts::fieldCaption(field);
    }
    // After the dialog has come up, so that the note stands over it.
    QTimer::singleShot(0, this, [this, names] {
        QMessageBox box(QMessageBox::Information, AddTexts::messageTitle(), AddTexts::tooLongToEdit(names),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
}

void TfrAdd::showValues(const CamletFormValues &v)
{
    m_ui.Name->setText(v.name);
    m_ui.PictureURL->setText(v.pictureUrl);
    m_ui.Description->setPlainText(v.description);
    m_ui.Update->setText(v.update);
    m_ui.Category->setCurrentIndex(v.category);
    m_ui.Continent->setCurrentIndex(v.continent);
    m_ui.CamletType->setText(v.type);
    m_ui.chbFavorites->setChecked(v.favorites);
    m_ui.Homepage->setText(v.homepage);
    m_ui.Email->setText(v.email);
    m_ui.ICQ->setText(v.icq);
    m_ui.Country->setCurrentIndex(v.country);
    m_ui.OwnerName->setText(v.ownerName);
    m_ui.chbBold->setChecked(v.bold);
    m_ui.chbItalic->setChecked(v.italic);
    m_ui.chbUnderline->setChecked(v.underline);
    m_ui.sColor->setColorValue(v.color);
}

CamletFormValues TfrAdd::formValues() const
{
    CamletFormValues v;
    v.name = m_ui.Name->text();
    v.pictureUrl = m_ui.PictureURL->text();
    v.description = m_ui.Description->toPlainText();
    v.update = m_ui.Update->text();
    v.category = m_ui.Category->currentIndex();
    v.continent = m_ui.Continent->currentIndex();
    v.type = m_ui.CamletType->text();
    v.favorites = m_ui.chbFavorites->isChecked();
    v.homepage = m_ui.Homepage->text();
    v.email = m_ui.Email->text();
    v.icq = m_ui.ICQ->text();
    v.country = m_ui.Country->currentIndex();
    v.ownerName = m_ui.OwnerName->text();
    v.bold = m_ui.chbBold->isChecked();
    v.italic = m_ui.chbItalic->isChecked();
    v.underline = m_ui.chbUnderline->isChecked();
    v.color = m_ui.sColor->colorValue();
    return v;
}

// --- the OK button's state ------------------------------------------------------

void TfrAdd::setOkState()
{
    m_ui.bOK_Add->setEnabled(!m_ui.PictureURL->text().isEmpty() && !m_ui.Name->text().isEmpty() &&
                             !m_ui.Category->currentText().isEmpty());
}

void TfrAdd::PictureURLChange()
{
    setOkState();
}

void TfrAdd::NameChange()
{
    setOkState();
}

void TfrAdd::CategoryChange()
{
    setOkState();
}

// --- the duplicate picture address ---------------------------------------------

bool TfrAdd::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui.PictureURL && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Only a move to another control of this dialog leaves the box; the
        // focus widget is already the new one while the box hears of it.
        QWidget *to = QApplication::focusWidget();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && to && to != m_ui.PictureURL &&
            isAncestorOf(to))
            PictureURLExit(to, reason);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrAdd::PictureURLExit(QWidget *to, Qt::FocusReason reason)
{
    // Leaving for Cancel or Help is no reason to hold the user up with a
    // warning. A mouse press there goes on to click the button; only the
    // keyboard needs the operation run here.
    if (to == m_ui.bCancel_Add) {
        if (reason != Qt::MouseFocusReason)
            QTimer::singleShot(0, this, &TfrAdd::bCancel_AddClick);
        return;
    }
    if (to == m_ui.bHelp_Add) {
        if (reason != Qt::MouseFocusReason)
            bHelp_AddClick();
        return;
    }
    if (!isPending())
        return;
    const QString url = m_ui.PictureURL->text();
    bool duplicate = false;
    if (!ErrorBox::guard([&] {
            // The lookup reads the whole catalogue past the main view's
            // filter and leaves the pending row and the list alone.
            const QVariant id = m_table->lookup(QStringLiteral("PictureURL"), url, QStringLiteral("ID"));
            duplicate = id.isValid() && !id.isNull();
        }))
        return;
    if (m_table->state() == CatalogTable::State::Edit && url == m_loadedUrl)
        duplicate = false;
    // Warned once, the user may keep the address: a second warning for the
    // same text would stop a mouse click on OK for good.
    if (!duplicate || url == m_warnedUrl)
        return;
    m_warnedUrl = url;

    QPointer<QWidget> target(to);
    QMessageBox box(QMessageBox::NoIcon, AddTexts::messageTitle(), AddTexts::duplicateUrl(), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    m_ui.PictureURL->setFocus(Qt::OtherFocusReason);
    if (reason == Qt::MouseFocusReason && target)
        new PressSwallower(target);
}

// --- colour ------------------------------------------------------------------

void TfrAdd::sColorMouseDown()
{
    m_ui.ColorDialog1->setCurrentColor(m_lastChosenColor);
    if (m_ui.ColorDialog1->exec() != QDialog::Accepted)
        return;
    m_lastChosenColor = m_ui.ColorDialog1->selectedColor();
    m_ui.sColor->setColorValue(ColorSwatch::valueOf(m_lastChosenColor));
}

// --- preview -----------------------------------------------------------------

void TfrAdd::chbPreviewClick()
{
    if (!m_ui.chbPreview->isChecked()) {
        if (m_prHttp->isRunning())
            m_prHttp->abort();
        return;
    }
    // "Show preview" stays checked while its download runs; a click on one of
    // the other boxes then must not start a second download into the same file.
    if (m_prHttp->isRunning())
        return;
    const QString url = m_ui.PictureURL->text();
    if (!PreviewFit::acceptsUrl(url)) {
        m_ui.PreStatus->setText(AddTexts::incorrectUrl());
        m_ui.chbPreview->setChecked(false);
        return;
    }
    const QString file = previewFileName();
    if (file.isEmpty()) {
        ErrorBox::show(AddTexts::noTemporaryFolder());
        return;
    }
    m_ui.PreStatus->setText(AddTexts::connecting());
    ErrorBox::guard([&] { m_prHttp->start(url, file); });
}

void TfrAdd::PrHttpDocData(const QString &text)
{
    m_ui.PreStatus->setText(text);
}

void TfrAdd::PrHttpRequestDone(bool success)
{
    if (!success) {
        // The failure's status text is already on the status line.
        m_ui.chbPreview->setChecked(false);
        askToTrustCertificate();
        return;
    }
    m_ui.ShowPreview->clear();
    m_ui.ShowPreview->setGeometry(PreviewFit::HomeLeft, PreviewFit::HomeTop, PreviewFit::BoxWidth,
                                  PreviewFit::BoxHeight);
    const QString file = previewFileName();
    // An empty body leaves an empty file: a picture without a size.
    if (QFileInfo(file).size() == 0) {
        m_ui.chbPreview->setChecked(false);
        m_ui.PreStatus->setText(AddTexts::jpegError());
        return;
    }
    const JpegDecoder::Result decoded = JpegDecoder::decodeFile(file);
    if (!decoded.ok()) {
        ErrorBox::show(decoded.error);
        return;
    }
    const QSize size = decoded.image.size();
    if (size.width() == 0 || size.height() == 0) {
        m_ui.chbPreview->setChecked(false);
        m_ui.PreStatus->setText(AddTexts::jpegError());
        return;
    }
    const PreviewFit::Fit fit = PreviewFit::fitPicture(size);
    m_ui.ShowPreview->setGeometry(fit.box);
    m_ui.ShowPreview->setPicture(decoded.image);
    m_ui.chbPreview->setChecked(false);
    m_ui.PreStatus->setText(AddTexts::previewShown(fit.scale));
}

// A certificate the preview's download rejected is put to the user once per
// dialog; trusting it shows the preview again.
void TfrAdd::askToTrustCertificate()
{
    const PictureFetch::UntrustedCertificate certificate = m_prHttp->untrustedCertificate();
    if (m_afterAbort || !certificate.isValid() || m_askedCertificates.contains(certificate.sha256))
        return;
    m_askedCertificates.insert(certificate.sha256);
    QPointer<TfrAdd> self(this);
    bool trusted = false;
    ErrorBox::guard([&] { trusted = TrustQuestion::ask(this, certificate, m_settingsFile); });
    if (!self || !trusted || m_prHttp->isRunning())
        return;
    m_ui.chbPreview->setChecked(true);
    chbPreviewClick();
}

void TfrAdd::afterPreviewAborted(std::function<void()> next)
{
    if (m_afterAbort)
        return; // the dialog is already on its way out of a preview
    if (!m_prHttp->isRunning()) {
        next();
        return;
    }
    // The download's end is reported from the event loop; the dialog goes on
    // from there, so that nothing of the download arrives after the row is
    // stored or the dialog is gone. Disabled meanwhile, it takes no second
    // command.
    m_afterAbort = std::move(next);
    m_focusBeforeAbort = focusWidget();
    setEnabled(false);
    m_prHttp->abort();
}

void TfrAdd::previewAbortEnded()
{
    if (!m_afterAbort)
        return;
    const std::function<void()> next = std::exchange(m_afterAbort, nullptr);
    setEnabled(true);
    // A refused post leaves the dialog open, the focus where the user left it.
    if (m_focusBeforeAbort)
        m_focusBeforeAbort->setFocus();
    next();
}

// --- OK, Cancel, closing, Help ----------------------------------------------------

void TfrAdd::bOK_AddClick()
{
    if (m_ui.sColor->colorValue() == 0)
        m_ui.sColor->setColorValue(CamletForm::WindowTextColor);
    afterPreviewAborted([this] { storeAndClose(); });
}

void TfrAdd::storeAndClose()
{
    // A refused post leaves the row pending and the dialog open with what the
    // user typed, to try again or cancel.
    if (!ErrorBox::guard([this] {
            m_table->setFieldValues(m_table->state() == CatalogTable::State::Edit
                                        ? CamletForm::editedRow(m_storedRow, m_shownValues, formValues())
                                        : CamletForm::toRow(formValues()));
            m_table->post();
        }))
        return;
    m_ui.ShowPreview->clear();
    m_ui.PreStatus->clear();
    accept();
}

void TfrAdd::bCancel_AddClick()
{
    afterPreviewAborted([this] { cancelAndClose(); });
}

void TfrAdd::cancelAndClose()
{
    m_ui.ShowPreview->clear();
    if (isPending())
        ErrorBox::guard([this] { m_table->cancel(); });
    QDialog::reject();
}

void TfrAdd::reject()
{
    // Esc and the close box end the dialog as Cancel does.
    bCancel_AddClick();
}

void TfrAdd::done(int result)
{
    if (m_prHttp->isRunning()) {
        afterPreviewAborted([this, result] { done(result); });
        return;
    }
    FormClose();
    QDialog::done(result);
}

void TfrAdd::FormClose()
{
    if (isPending()) {
        ErrorBox::guard([this] { m_table->cancel(); });
        m_ui.ShowPreview->clear();
    }
}

void TfrAdd::bHelp_AddClick()
{
    HelpSystem::showContext(m_mode == Mode::Add ? AddHelpContext : EditHelpContext);
}
