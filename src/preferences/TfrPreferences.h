#pragma once

#include "SettingsSchema.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class FileNameEdit;
class FolderNameEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class Registry;
class WavPlayer;

struct PreferencesUi
{
    QTabWidget *PageControl;
    QWidget *tsGeneral, *tsProxy, *tsUserInformation, *tsAutosave, *tsOptions;

    QCheckBox *chbSplash, *chbSound;
    FileNameEdit *fSound;
    QPushButton *bTest;
    QGroupBox *gbConfirmations;
    QCheckBox *chbOnDelete, *chbOnRemove, *chbOnAdd;

    QCheckBox *chbProxy;
    QLabel *lServer, *lPort, *lUser, *lPassword, *lPasswordNote;
    QLineEdit *eServer, *ePort, *eUser, *ePassword;

    QLabel *lName, *lHomepage, *lEmail, *lICQ;
    QLineEdit *eName, *eHomepage, *eEmail, *eICQ;

    QCheckBox *chbAutosave;
    QLabel *lPictures, *lMask;
    FolderNameEdit *dPictures;
    QComboBox *Mask;

    QCheckBox *chbKeepTrying, *chbSaveChangedOnly, *chbLimitFolder;
    QLineEdit *eKeepDays, *eKeepMegabytes;
    QLabel *lKeepDays, *lKeepMegabytes;
    QLabel *lCertificates;
    QListWidget *lbCertificates;
    QPushButton *bRemoveCertificate;

    QPushButton *bOK, *bCancel;

    void setupUi(QDialog *dialog);
};

// The preferences dialog: edits every setting of the store but the
// remembered category. Each opening reads the store afresh when it is shown;
// OK writes every field back, enabled or not, and Cancel writes nothing.
class TfrPreferences final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrPreferences)

public:
    static constexpr int ClientWidth = 376;
    static constexpr int ClientHeight = 208;

    // programFolder: the folder of the executable, with its closing separator;
    // waveFile: the main window's sound player, which Test plays through.
    TfrPreferences(const QString &programFolder, WavPlayer *waveFile, QWidget *parent = nullptr);
    ~TfrPreferences() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();

private Q_SLOTS:
    void chbProxyClick();
    void chbSoundClick();
    void chbAutosaveClick();
    void chbLimitFolderClick();
    void bTestClick();
    void bOKClick();
    void bRemoveCertificateClick();

private:
    // A control and the setting it shows; a check box may switch other fields.
    struct Field
    {
        AnySetting setting;
        QWidget *control;
        void (TfrPreferences::*switchFields)() = nullptr;
    };
    // A text too long for its field is shown shortened and read-only.
    void showText(QWidget *control, const QString &text, const QString &settingName);
    QString textToStore(QWidget *control) const;
    // What a control holds: its text, its check state or its list row.
    QVariant shownValue(QWidget *control) const;
    // OK leaves alone what the user did not change, so that a value no field
    // could hold whole (or one a field would alter) survives as stored.
    bool untouched(QWidget *control) const;

    PreferencesUi m_ui{};
    // In the order the dialog reads and writes them.
    std::vector<Field> m_fields;
    // Each control as it came up, read back from it; only fields that were read.
    QHash<QWidget *, QVariant> m_shown;
    QStringList m_tooLong; // captions of the fields too long to edit
    QString m_programFolder;
    WavPlayer *m_waveFile;
    std::unique_ptr<Registry> m_registry;
    // The trusted certificates the user removed: host and port of each,
    // taken out of the store's list as it stands when OK is pressed.
    QList<std::pair<QString, int>> m_removedPins;
};
