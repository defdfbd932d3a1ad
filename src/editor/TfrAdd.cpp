#include "TfrAdd.h"

#include "AddPreview.h"
#include "AddRules.h"
#include "AddTexts.h"
#include "CamletForm.h"
#include "CamletRecord.h"
#include "CatalogTable.h"
#include "ColorSwatch.h"
#include "DigitKeyFilter.h"
#include "ErrorBox.h"
#include "HelpSystem.h"
#include "PictureArea.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFocusEvent>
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

TfrAdd::TfrAdd(Mode mode, CatalogTable *table, const QString &settingsFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_mode(mode), m_table(table)
{
    m_ui.setupUi(this);
    m_login.prepare();
    setWindowTitle(mode == Mode::Add ? AddCaption : EditCaption);
    m_preview = new AddPreview(this, m_ui, settingsFile.isEmpty() ? SettingsFile::defaultPath() : settingsFile);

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
    connect(m_ui.bOK_Add, &QPushButton::clicked, this, &TfrAdd::bOK_AddClick);
    connect(m_ui.bCancel_Add, &QPushButton::clicked, this, &TfrAdd::bCancel_AddClick);
    connect(m_ui.bHelp_Add, &QPushButton::clicked, this, &TfrAdd::bHelp_AddClick);
    // F1 opens the same topic as the Help button.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &TfrAdd::bHelp_AddClick);
}

TfrAdd::~TfrAdd() = default;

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
            const QList<int> tooLong = CamletForm::tooLongToEdit(values);
            // An address too long to edit stays as it is, login and all.
            if (!tooLong.contains(CamletRecord::PictureURL))
                m_login.show(m_table->currentId(), values.pictureUrl);
            lockTooLong(tooLong);
            m_loadedUrl = formValues().pictureUrl;
        } else {
            m_ui.sColor->setColorValue(quint32(m_table->fieldAsInteger(QStringLiteral("Color"))));
            m_ui.PictureURL->setText(AddTexts::urlStart());
        }
    });
    // As the controls give it back: what a control makes of a value on its own
    // is no change of the user's.
    m_shownValues = formValues();
    // A login taken out of the stored address is a change OK writes: the
    // address then keeps the user name only.
    if (!m_storedRow.isEmpty() && !m_ui.PictureURL->isReadOnly()) {
        const QString stored = m_storedRow.value(CamletRecord::PictureURL).toString();
        if (!CamletLogins::split(stored).user.isEmpty())
            m_shownValues.pictureUrl = stored;
    }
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
    v.pictureUrl = m_ui.PictureURL->isReadOnly() ? m_ui.PictureURL->text() : m_login.storedAddress();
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
    m_ui.bOK_Add->setEnabled(
        AddRules::canStore(m_ui.PictureURL->text(), m_ui.Name->text(), m_ui.Category->currentText()));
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
    AddRules::UrlExit exit;
    exit.url = formValues().pictureUrl;
    if (!ErrorBox::guard([&] {
            // The lookup reads the whole catalogue past the main view's
            // filter and leaves the pending row and the list alone.
            const QVariant id = m_table->lookup(QStringLiteral("PictureURL"), exit.url, QStringLiteral("ID"));
            exit.inCatalogue = id.isValid() && !id.isNull();
        }))
        return;
    exit.editing = m_table->state() == CatalogTable::State::Edit;
    exit.loadedUrl = m_loadedUrl;
    exit.warnedUrl = m_warnedUrl;
    if (!AddRules::warnsOfDuplicate(exit))
        return;
    m_warnedUrl = exit.url;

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
    m_preview->checkBoxClicked();
}

// --- OK, Cancel, closing, Help ----------------------------------------------------

void TfrAdd::bOK_AddClick()
{
    m_login.takeFromAddress();
    if (m_ui.sColor->colorValue() == 0)
        m_ui.sColor->setColorValue(CamletForm::WindowTextColor);
    m_preview->afterAborted([this] { storeAndClose(); });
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
            m_login.keep(m_table->currentId(), m_ui.Name->text());
        }))
        return;
    m_ui.ShowPreview->clear();
    m_ui.PreStatus->clear();
    accept();
}

void TfrAdd::bCancel_AddClick()
{
    m_preview->afterAborted([this] { cancelAndClose(); });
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
    if (m_preview->isRunning()) {
        m_preview->afterAborted([this, result] { done(result); });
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
