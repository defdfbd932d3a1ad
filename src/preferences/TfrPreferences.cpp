#include "TfrPreferences.h"

#include "BrowseEdit.h"
#include "CertificatePins.h"
#include "DigitKeyFilter.h"
#include "ErrorBox.h"
#include "FileNameEdit.h"
#include "FolderNameEdit.h"
#include "FormWidgets.h"
#include "HelpSystem.h"
#include "PreferencesRules.h"
#include "Registry.h"
#include "TrustTexts.h"
#include "WavPlayer.h"
#include "WindowFont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

constexpr int HelpContext = 11;

using FormWidgets::label;
using FormWidgets::placed;

QCheckBox *checkBox(const QString &caption, QWidget *parent, const char *name, int x, int y)
{
    return placed(new QCheckBox(caption, parent), name, x, y);
}

QLineEdit *edit(QWidget *parent, const char *name, int x, int y, int w)
{
    return placed(new QLineEdit(parent), name, x, y, w, 21);
}

} // namespace

TfrPreferences::TfrPreferences(const QString &programFolder, WavPlayer *waveFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_programFolder(programFolder), m_waveFile(waveFile)
{
    m_ui.setupUi(this);
    m_ui.fSound->setInitialFolder(PreferencesRules::soundFolder(m_programFolder));
    using S = TfrPreferences;
    m_fields = {
        {&Settings::UseProxy, m_ui.chbProxy, &S::chbProxyClick},
        {&Settings::Server, m_ui.eServer},
        {&Settings::Port, m_ui.ePort},
        {&Settings::User, m_ui.eUser},
        {&Settings::Password, m_ui.ePassword},
        {&Settings::Name, m_ui.eName},
        {&Settings::Homepage, m_ui.eHomepage},
        {&Settings::Email, m_ui.eEmail},
        {&Settings::Icq, m_ui.eICQ},
        {&Settings::Autosave, m_ui.chbAutosave, &S::chbAutosaveClick},
        {&Settings::Directory, m_ui.dPictures},
        {&Settings::Mask, m_ui.Mask},
        {&Settings::PlaySound, m_ui.chbSound, &S::chbSoundClick},
        {&Settings::WavFile, m_ui.fSound},
        {&Settings::OnDelete, m_ui.chbOnDelete},
        {&Settings::OnRemove, m_ui.chbOnRemove},
        {&Settings::OnAdd, m_ui.chbOnAdd},
        {&Settings::Splash, m_ui.chbSplash},
        {&Settings::KeepTrying, m_ui.chbKeepTrying},
        {&Settings::SaveChangedOnly, m_ui.chbSaveChangedOnly},
        {&Settings::LimitFolder, m_ui.chbLimitFolder, &S::chbLimitFolderClick},
        {&Settings::KeepDays, m_ui.eKeepDays},
        {&Settings::KeepMegabytes, m_ui.eKeepMegabytes},
    };

    connect(m_ui.chbProxy, &QCheckBox::clicked, this, &TfrPreferences::chbProxyClick);
    connect(m_ui.chbSound, &QCheckBox::clicked, this, &TfrPreferences::chbSoundClick);
    connect(m_ui.chbAutosave, &QCheckBox::clicked, this, &TfrPreferences::chbAutosaveClick);
    connect(m_ui.chbLimitFolder, &QCheckBox::clicked, this, &TfrPreferences::chbLimitFolderClick);
    connect(m_ui.bTest, &QPushButton::clicked, this, &TfrPreferences::bTestClick);
    connect(m_ui.bOK, &QPushButton::clicked, this, &TfrPreferences::bOKClick);
    connect(m_ui.bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui.bRemoveCertificate, &QPushButton::clicked, this, &TfrPreferences::bRemoveCertificateClick);
    // The dialog has no Help button; F1 opens its topic.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [] { HelpSystem::showContext(HelpContext); });

    FormCreate();
}

TfrPreferences::~TfrPreferences()
{
    FormDestroy();
}

void PreferencesUi::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("frPreferences"));
    dialog->setWindowTitle(QStringLiteral(" Preferences"));
    WindowFont::apply(dialog);
    dialog->setFixedSize(TfrPreferences::ClientWidth, TfrPreferences::ClientHeight);

    PageControl = placed(new QTabWidget(dialog), "PageControl", 4, 4, TfrPreferences::ClientWidth - 8, 166);
    auto page = [this](const char *name, const QString &caption) {
        auto *p = new QWidget;
        p->setObjectName(QString::fromLatin1(name));
        PageControl->addTab(p, caption);
        return p;
    };
    tsGeneral = page("tsGeneral", QStringLiteral("General"));
    tsProxy = page("tsProxy", QStringLiteral("Proxy"));
    tsUserInformation = page("tsUserInformation", QStringLiteral("User Information"));
    tsAutosave = page("tsAutosave", QStringLiteral("Autosave"));
    tsOptions = page("tsOptions", QStringLiteral("Options"));
    // Five tabs in the dialog's width: each a little narrower than the
    // style's own, so that none hides behind scroll buttons.
    PageControl->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));

    // General
    QWidget *g = tsGeneral;
    chbSplash = checkBox(QStringLiteral("Show splash screen at startup"), g, "chbSplash", 8, 6);
    chbSound = checkBox(QStringLiteral("Sound for new pictures"), g, "chbSound", 8, 28);
    fSound = placed(new FileNameEdit(g), "fSound", 24, 49, 252, 21);
    fSound->setDefaultSuffix(QStringLiteral("wav"));
    fSound->setFilter(QStringLiteral("Wav Files (*.wav)"));
    bTest = placed(new QPushButton(QStringLiteral("Test"), g), "bTest", 282, 48, 66, 23);
    gbConfirmations = placed(new QGroupBox(QStringLiteral(" Confirmations "), g), "gbConfirmations", 8, 76, 346, 58);
    chbOnDelete = checkBox(QStringLiteral("On Deleting Camlet"), gbConfirmations, "chbOnDelete", 10, 16);
    chbOnRemove = checkBox(QStringLiteral("On Removing from Favorites "), gbConfirmations, "chbOnRemove", 150, 16);
    chbOnAdd = checkBox(QStringLiteral("On Adding to Favorites "), gbConfirmations, "chbOnAdd", 10, 36);

    // Proxy: the rows stand close enough for a line under the password.
    QWidget *p = tsProxy;
    chbProxy = checkBox(QStringLiteral("Use Proxy Server"), p, "chbProxy", 8, 6);
    lServer = label(QStringLiteral("Server:"), p, "lServer", 24, 31);
    eServer = edit(p, "eServer", 90, 28, 250);
    lPort = label(QStringLiteral("Port:"), p, "lPort", 24, 55);
    ePort = edit(p, "ePort", 90, 52, 60);
    lUser = label(QStringLiteral("User:"), p, "lUser", 24, 79);
    eUser = edit(p, "eUser", 90, 76, 160);
    lPassword = label(QStringLiteral("Password:"), p, "lPassword", 24, 103);
    ePassword = edit(p, "ePassword", 90, 100, 160);
    ePassword->setEchoMode(QLineEdit::Password);
    // Each character shows as "*", whatever the style's own mask character.
    ePassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    lPasswordNote =
        label(QStringLiteral("Stored in the settings file: no keyring is running"), p, "lPasswordNote", 90, 124);
    lPasswordNote->hide();

    // User Information
    QWidget *u = tsUserInformation;
    lName = label(QStringLiteral("Name:"), u, "lName", 8, 13);
    eName = edit(u, "eName", 80, 10, 270);
    lHomepage = label(QStringLiteral("Homepage:"), u, "lHomepage", 8, 41);
    eHomepage = edit(u, "eHomepage", 80, 38, 270);
    lEmail = label(QStringLiteral("Email:"), u, "lEmail", 8, 69);
    eEmail = edit(u, "eEmail", 80, 66, 270);
    lICQ = label(QStringLiteral("ICQ:"), u, "lICQ", 8, 97);
    eICQ = edit(u, "eICQ", 80, 94, 120);

    // Autosave
    QWidget *a = tsAutosave;
    chbAutosave = checkBox(QStringLiteral("Autosave pictures"), a, "chbAutosave", 8, 6);
    lPictures = label(QStringLiteral("Select directory"), a, "lPictures", 8, 32);
    dPictures = placed(new FolderNameEdit(a), "dPictures", 8, 48, 346, 21);
    lMask = label(QStringLiteral("Filename mask"), a, "lMask", 8, 78);
    Mask = placed(new QComboBox(a), "Mask", 8, 94, 250, 21);
    Mask->setEditable(false);
    Mask->addItems(PreferencesRules::masks());

    // Options: how viewers go on after failures and what autosave keeps.
    QWidget *o = tsOptions;
    chbKeepTrying = checkBox(QStringLiteral("Keep trying after a failed download"), o, "chbKeepTrying", 8, 6);
    chbSaveChangedOnly = checkBox(QStringLiteral("Save only changed pictures"), o, "chbSaveChangedOnly", 8, 32);
    chbLimitFolder = checkBox(QStringLiteral("Keep at most"), o, "chbLimitFolder", 8, 58);
    eKeepDays = edit(o, "eKeepDays", 110, 56, 50);
    lKeepDays = label(QStringLiteral("days /"), o, "lKeepDays", 166, 60);
    eKeepMegabytes = edit(o, "eKeepMegabytes", 206, 56, 60);
    lKeepMegabytes = label(QStringLiteral("MB"), o, "lKeepMegabytes", 272, 60);
    lCertificates = label(TrustTexts::trustedCertificates(), o, "lCertificates", 8, 82);
    lbCertificates = placed(new QListWidget(o), "lbCertificates", 8, 97, 274, 34);
    // Rows of one height are laid out as they scroll into sight, not all at once.
    lbCertificates->setUniformItemSizes(true);
    lCertificates->setBuddy(lbCertificates);
    bRemoveCertificate = placed(new QPushButton(TrustTexts::remove(), o), "bRemoveCertificate", 288, 97, 60, 23);

    bOK = placed(new QPushButton(QStringLiteral("OK"), dialog), "bOK", 216, 177, 75, 25);
    bOK->setDefault(true);
    bCancel = placed(new QPushButton(QStringLiteral("Cancel"), dialog), "bCancel", 296, 177, 75, 25);

    // Each field is named by its own label, for screen readers too. The
    // browse edits' line edits are inside them, out of their labels' reach.
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {lServer, eServer},     {lPort, ePort},   {lUser, eUser}, {lPassword, ePassword}, {lName, eName},
        {lHomepage, eHomepage}, {lEmail, eEmail}, {lICQ, eICQ},   {lPictures, dPictures}, {lMask, Mask}};
    for (const auto &[caption, field] : buddies)
        caption->setBuddy(field);
    dPictures->lineEdit()->setAccessibleName(lPictures->text());
    fSound->lineEdit()->setAccessibleName(QStringLiteral("Sound file"));

    // Keyboard order within each tab.
    QWidget::setTabOrder(chbSound, bTest);
    QWidget::setTabOrder(bTest, chbOnDelete);
    QWidget::setTabOrder(chbOnDelete, chbOnRemove);
    QWidget::setTabOrder(chbOnRemove, chbOnAdd);
    // The browse edits take the focus in their line edits.
    QWidget::setTabOrder(chbOnAdd, fSound->lineEdit());
    QWidget::setTabOrder(fSound->lineEdit(), chbSplash);
    QWidget::setTabOrder(chbProxy, eServer);
    QWidget::setTabOrder(eServer, ePort);
    QWidget::setTabOrder(ePort, eUser);
    QWidget::setTabOrder(eUser, ePassword);
    QWidget::setTabOrder(eName, eHomepage);
    QWidget::setTabOrder(eHomepage, eEmail);
    QWidget::setTabOrder(eEmail, eICQ);
    QWidget::setTabOrder(chbAutosave, Mask);
    QWidget::setTabOrder(Mask, dPictures->lineEdit());
    QWidget::setTabOrder(chbKeepTrying, chbSaveChangedOnly);
    QWidget::setTabOrder(chbSaveChangedOnly, chbLimitFolder);
    QWidget::setTabOrder(chbLimitFolder, eKeepDays);
    QWidget::setTabOrder(eKeepDays, eKeepMegabytes);

    // The port and the ICQ number take digits (ePortKeyPress, eICQKeyPress).
    DigitKeyFilter::attach(ePort);
    DigitKeyFilter::attach(eICQ);
    DigitKeyFilter::attach(eKeepDays);
    DigitKeyFilter::attach(eKeepMegabytes);
}

void TfrPreferences::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    ErrorBox::guard([this] { FormShow(); });
    if (!m_tooLong.isEmpty()) {
        // After the dialog has come up, so that the note stands over it.
        QTimer::singleShot(0, this, [this] {
            QMessageBox box(QMessageBox::Information, windowTitle().trimmed(), PreferencesRules::tooLongNote(m_tooLong),
                            QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        });
    }
}

void TfrPreferences::FormCreate()
{
    m_registry = std::make_unique<Registry>();
}

void TfrPreferences::FormDestroy()
{
    m_registry.reset();
}

// A value that cannot be read stops the reading there with its error; the
// fields before it show what was read.
void TfrPreferences::FormShow()
{
    m_shown.clear();
    m_tooLong.clear();
    // Said before the user types a password that will lie in the file as typed.
    m_ui.lPasswordNote->setVisible(!m_registry->keepsPasswordInKeyring());
    for (const Field &field : m_fields) {
        std::visit(
            [&](const auto *setting) {
                const Registry::Key key = m_registry->openKey(setting->keyPath(), false);
                if constexpr (std::is_same_v<decltype(setting), const FlagSetting *>)
                    static_cast<QCheckBox *>(field.control)->setChecked(key.read(*setting));
                else
                    showText(field.control, key.read(*setting), setting->valueName());
            },
            field.setting);
        if (field.switchFields)
            (this->*field.switchFields)();
        m_shown.insert(field.control, shownValue(field.control));
    }
    m_removedPins.clear();
    m_ui.lbCertificates->clear();
    const CertificatePins pins = CertificatePins::load(m_registry->file().path());
    for (const CertificatePins::Pin &pin : pins.pins()) {
        const QString fingerprint = QString::fromLatin1(CertificateProblems::fingerprintText(pin.sha256));
        auto *item = new QListWidgetItem(pin.address() + QStringLiteral("  ") + fingerprint, m_ui.lbCertificates);
        item->setToolTip(pin.address() + u'\n' + fingerprint);
        item->setData(Qt::UserRole, pin.host);
        item->setData(Qt::UserRole + 1, pin.port);
    }
    if (m_ui.lbCertificates->count() > 0)
        m_ui.lbCertificates->setCurrentRow(0);
    m_ui.bRemoveCertificate->setEnabled(m_ui.lbCertificates->count() > 0);
}

void TfrPreferences::showText(QWidget *control, const QString &text, const QString &settingName)
{
    if (control == m_ui.Mask) {
        m_ui.Mask->setCurrentIndex(PreferencesRules::maskIndex(text));
        return;
    }
    auto *browse = qobject_cast<BrowseEdit *>(control);
    QLineEdit *line = browse ? browse->lineEdit() : static_cast<QLineEdit *>(control);
    const bool tooLong = PreferencesRules::tooLongToEdit(text);
    line->setReadOnly(tooLong);
    line->setToolTip(tooLong ? PreferencesRules::tooLongToEditTip() : QString());
    const QString shown = tooLong ? PreferencesRules::shortened(text) : text;
    if (browse)
        browse->setText(shown);
    else
        line->setText(shown);
    if (tooLong)
        m_tooLong << PreferencesRules::fieldCaption(settingName);
}

QVariant TfrPreferences::shownValue(QWidget *control) const
{
    if (const auto *check = qobject_cast<const QCheckBox *>(control))
        return check->isChecked();
    if (control == m_ui.Mask)
        return m_ui.Mask->currentIndex();
    if (const auto *browse = qobject_cast<const BrowseEdit *>(control))
        return browse->text();
    return static_cast<const QLineEdit *>(control)->text();
}

bool TfrPreferences::untouched(QWidget *control) const
{
    const auto shown = m_shown.constFind(control);
    return shown != m_shown.cend() && *shown == shownValue(control);
}

QString TfrPreferences::textToStore(QWidget *control) const
{
    if (control == m_ui.Mask)
        return PreferencesRules::maskToStore(m_ui.Mask->currentIndex());
    if (control == m_ui.dPictures)
        return PreferencesRules::directoryToStore(m_ui.dPictures->text(), m_programFolder);
    if (const auto *browse = qobject_cast<const BrowseEdit *>(control))
        return browse->text();
    return static_cast<const QLineEdit *>(control)->text();
}

void TfrPreferences::chbProxyClick()
{
    const bool on = m_ui.chbProxy->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_ui.lServer, m_ui.eServer, m_ui.lPort, m_ui.ePort, m_ui.lUser,
                                                       m_ui.eUser, m_ui.lPassword, m_ui.ePassword})
        w->setEnabled(on);
}

void TfrPreferences::chbSoundClick()
{
    const bool on = m_ui.chbSound->isChecked();
    m_ui.fSound->setEnabled(on);
    m_ui.bTest->setEnabled(on);
}

void TfrPreferences::chbAutosaveClick()
{
    // The labels stay readable: they name what the fields are for.
    const bool on = m_ui.chbAutosave->isChecked();
    m_ui.dPictures->setEnabled(on);
    m_ui.Mask->setEnabled(on);
}

void TfrPreferences::chbLimitFolderClick()
{
    const bool on = m_ui.chbLimitFolder->isChecked();
    m_ui.eKeepDays->setEnabled(on);
    m_ui.eKeepMegabytes->setEnabled(on);
}

void TfrPreferences::bTestClick()
{
    if (m_waveFile)
        m_waveFile->play(m_ui.fSound->text());
}

void TfrPreferences::bRemoveCertificateClick()
{
    QListWidgetItem *item = m_ui.lbCertificates->currentItem();
    if (!item)
        return;
    m_removedPins.append({item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toInt()});
    delete item;
    m_ui.bRemoveCertificate->setEnabled(m_ui.lbCertificates->count() > 0);
}

void TfrPreferences::bOKClick()
{
    // A write the store refuses stops here with its error: the dialog stays
    // open with the user's entries, and what was written before stays written.
    const bool written = ErrorBox::guard([&] {
        for (const Field &field : m_fields) {
            // The mask and an empty folder are stored as OK's rules say, as
            // the user sees them; everything else the user left alone stays.
            if (untouched(field.control) && field.control != m_ui.Mask &&
                !(field.control == m_ui.dPictures && m_ui.dPictures->text().isEmpty()))
                continue;
            std::visit(
                [&](const auto *setting) {
                    Registry::Key key = m_registry->openKey(setting->keyPath(), true);
                    if constexpr (std::is_same_v<decltype(setting), const FlagSetting *>)
                        key.write(*setting, static_cast<QCheckBox *>(field.control)->isChecked());
                    else
                        key.write(*setting, textToStore(field.control));
                },
                field.setting);
        }
        if (!m_removedPins.isEmpty()) {
            // Pins trusted elsewhere while the dialog was open stay.
            CertificatePins pins = CertificatePins::load(m_registry->file().path());
            for (const auto &[host, port] : m_removedPins)
                pins.remove(host, port);
            pins.save(m_registry->file().path());
        }
    });
    if (written)
        accept();
}
