/*
 * Tests the preferences dialog TfrPreferences by driving its Qt widgets, found by object name,
 * against a settings store kept in a fresh temporary folder for each test. Each test first seeds
 * the store through Registry (mostly with firstRunStore), then opens the dialog, clicks, types or
 * picks files, and presses OK or cancels. It then checks the result through text, flag, snapshot
 * or the raw SQLite rows. The store must be seeded before open(), because the dialog reads it when
 * it opens. Errors the dialog raises through ErrorBox are collected in the fixture's errors list
 * instead of being shown.
 */
#include "BrowseEdit.h"
#include "CertificatePins.h"
#include "ErrorBox.h"
#include "FileNameEdit.h"
#include "FolderNameEdit.h"
#include "HelpSystem.h"
#include "Registry.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"
#include "SettingsSchema.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"
#include "TfrPreferences.h"
#include "WavPlayer.h"

#include "ScopedSeam.h"
#include "TestApplication.h"
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Turns one of the SettingsKeys constants into the QString key the Registry and SettingsFile calls
// take.
QString path(const char *key)
{
    return QString::fromLatin1(key);
}

// Every value of the store but the category, as the user's settings hold it.
using Snapshot = QMap<QString, QString>;

// Fixture shared by every TEST_F here; it owns the temporary folder, the program folder path and
// the captured error texts.
class PreferencesDialog : public testing::Test
{
protected:
    // Runs once for the suite, since no widget can be built without an application object.
    static void SetUpTestSuite() { ensureTestApplication(); }

    // Runs before each test, so every test starts from its own empty temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Points the per-user configuration location at the temporary folder, so tests neither see
        // nor change real settings, nor each other's.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // no keyring: the password stays in the file
        // Ends with a slash, so a folder name appended to it needs no separator: the default
        // picture folder becomes programFolder + "WebCams Images".
        programFolder = dir.filePath(QStringLiteral("Program Folder")) + u'/';
    }

    // The store as the first start of the program leaves it.
    void firstRunStore()
    {
        // Each key gets its own block, so that key object is released before the next key is
        // opened.
        Registry r;
        {
            Registry::Key k = r.openKey(path(SettingsKeys::Options), true);
            k.writeString(QStringLiteral("Category"), QStringLiteral("World"));
            k.writeBool(QStringLiteral("OnDelete"), true);
            k.writeBool(QStringLiteral("OnRemove"), false);
            k.writeBool(QStringLiteral("OnAdd"), false);
            k.writeBool(QStringLiteral("Splash"), true);
        }
        {
            Registry::Key k = r.openKey(path(SettingsKeys::Proxy), true);
            k.writeBool(QStringLiteral("UseProxy"), false);
            // The proxy texts are written empty, so that each name exists in the store while
            // holding nothing.
            for (const char *name : {"Server", "Port", "User", "Password"})
                k.writeString(QString::fromLatin1(name), QString());
        }
        {
            Registry::Key k = r.openKey(path(SettingsKeys::UserInformation), true);
            k.writeString(QStringLiteral("Name"), QStringLiteral("Glimmerscope user"));
            for (const char *name : {"Homepage", "Email", "ICQ"})
                k.writeString(QString::fromLatin1(name), QString());
        }
        {
            Registry::Key k = r.openKey(path(SettingsKeys::Multimedia), true);
            k.writeBool(QStringLiteral("Autosave"), false);
            k.writeString(QStringLiteral("Directory"), QString());
            k.writeString(QStringLiteral("Mask"), QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"));
            k.writeBool(QStringLiteral("PlaySound"), false);
            k.writeString(QStringLiteral("WavFile"), QString());
        }
    }
    // Each helper opens a fresh Registry per call; the write overloads create the key if it is
    // missing, while text and flag open it without creating.
    void write(const char *key, const QString &name, const QString &value)
    {
        Registry r;
        r.openKey(path(key), true).writeString(name, value);
    }
    void write(const char *key, const QString &name, bool value)
    {
        Registry r;
        r.openKey(path(key), true).writeBool(name, value);
    }
    QString text(const char *key, const char *name)
    {
        Registry r;
        return r.openKey(path(key), false).readString(QString::fromLatin1(name));
    }
    bool flag(const char *key, const char *name)
    {
        Registry r;
        return r.openKey(path(key), false).readBool(QString::fromLatin1(name));
    }
    // Reads every text name under each of the three keys, including names that belong to another
    // key, plus the seven flags: 3 × 11 + 7 = 40 entries, keyed "key|name".
    Snapshot snapshot()
    {
        Snapshot all;
        for (const char *key : {SettingsKeys::Proxy, SettingsKeys::UserInformation, SettingsKeys::Multimedia}) {
            for (const char *name : {"Server", "Port", "User", "Password", "Name", "Homepage", "Email", "ICQ",
                                     "Directory", "Mask", "WavFile"})
                all[QString::fromLatin1(key) + u'|' + QString::fromLatin1(name)] = text(key, name);
        }
        // Flags are stored as "1" or "0", so text and flag values can be compared in one map.
        for (auto [key, name] : {std::pair{SettingsKeys::Proxy, "UseProxy"},
                                 {SettingsKeys::Multimedia, "Autosave"},
                                 {SettingsKeys::Multimedia, "PlaySound"},
                                 {SettingsKeys::Options, "OnDelete"},
                                 {SettingsKeys::Options, "OnRemove"},
                                 {SettingsKeys::Options, "OnAdd"},
                                 {SettingsKeys::Options, "Splash"}})
            all[QString::fromLatin1(key) + u'|' + QString::fromLatin1(name)] =
                flag(key, name) ? QStringLiteral("1") : QStringLiteral("0");
        return all;
    }

    // Shows the dialog without a modal loop and hands ownership to the test; tests that need
    // exec() build the dialog on the stack instead.
    std::unique_ptr<TfrPreferences> open(WavPlayer *player = nullptr)
    {
        auto dialog = std::make_unique<TfrPreferences>(programFolder, player);
        dialog->show();
        return dialog;
    }
    // Searches all descendants by object name; a missing widget is recorded as a test failure that
    // carries the name.
    template <typename W> static W *find(QWidget &dialog, const char *name)
    {
        W *w = dialog.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QCheckBox *box(QWidget &d, const char *name) { return find<QCheckBox>(d, name); }
    static QLineEdit *edit(QWidget &d, const char *name) { return find<QLineEdit>(d, name); }
    static QWidget *widget(QWidget &d, const char *name) { return find<QWidget>(d, name); }
    static QComboBox *mask(QWidget &d) { return find<QComboBox>(d, "Mask"); }
    static void ok(QWidget &d) { find<QPushButton>(d, "bOK")->click(); }

    QTemporaryDir dir;
    QString programFolder;
    QStringList errors;
    // Installed through ErrorBox::setHandler for the fixture's lifetime; each message is appended
    // to errors instead of being shown, so tests can assert on the exact texts.
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
};

// On a first-run store the dialog opens on General with five tabs in a fixed order. Every field
// whose check box is off is disabled, except the Autosave page's labels, which stay enabled.
TEST_F(PreferencesDialog, aFirstRunStoreShowsTheDefaults)
{
    firstRunStore();
    auto d = open();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(d->windowTitle(), QStringLiteral(" Preferences"));
    auto *tabs = find<QTabWidget>(*d, "PageControl");
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("General"));
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    EXPECT_EQ(captions,
              QStringList({QStringLiteral("General"), QStringLiteral("Proxy"), QStringLiteral("User Information"),
                           QStringLiteral("Autosave"), QStringLiteral("Options")}));

    EXPECT_TRUE(box(*d, "chbSplash")->isChecked());
    EXPECT_TRUE(box(*d, "chbOnDelete")->isChecked());
    EXPECT_FALSE(box(*d, "chbOnRemove")->isChecked());
    EXPECT_FALSE(box(*d, "chbOnAdd")->isChecked());
    EXPECT_FALSE(box(*d, "chbSound")->isChecked());
    EXPECT_FALSE(widget(*d, "fSound")->isEnabled());
    EXPECT_FALSE(widget(*d, "bTest")->isEnabled());

    EXPECT_FALSE(box(*d, "chbProxy")->isChecked());
    for (const char *name : {"lServer", "eServer", "lPort", "ePort", "lUser", "eUser", "lPassword", "ePassword"})
        EXPECT_FALSE(widget(*d, name)->isEnabled()) << name;

    EXPECT_EQ(edit(*d, "eName")->text(), QStringLiteral("Glimmerscope user"));
    for (const char *name : {"eHomepage", "eEmail", "eICQ"})
        EXPECT_EQ(edit(*d, name)->text(), QString()) << name;

    EXPECT_FALSE(box(*d, "chbAutosave")->isChecked());
    EXPECT_FALSE(widget(*d, "dPictures")->isEnabled());
    EXPECT_FALSE(mask(*d)->isEnabled());
    EXPECT_TRUE(widget(*d, "lPictures")->isEnabled());
    EXPECT_TRUE(widget(*d, "lMask")->isEnabled());
    EXPECT_EQ(mask(*d)->currentText(), QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"));
    // The mask list holds six fixed entries.
    EXPECT_EQ(mask(*d)->count(), 6);
}

// An empty picture folder is replaced on OK by programFolder + "WebCams Images", for example
// ".../Program Folder/WebCams Images", and the folder is not created.
TEST_F(PreferencesDialog, okWithAnEmptyFolderStoresWebCamsImagesInTheProgramFolder)
{
    firstRunStore();
    auto d = open();
    ok(*d);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(text(SettingsKeys::Multimedia, "Directory"), programFolder + QStringLiteral("WebCams Images"));
    EXPECT_FALSE(QFileInfo::exists(programFolder + QStringLiteral("WebCams Images"))) << "only named, not created";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Every editable field is changed, then each one is compared with its stored value. Splash starts
// checked, so one click stores "0"; mask row 3 is the entry ending in MsMs.
TEST_F(PreferencesDialog, okWritesEveryFieldUnderItsName)
{
    firstRunStore();
    auto d = open();
    box(*d, "chbSplash")->click();
    box(*d, "chbSound")->click();
    find<FileNameEdit>(*d, "fSound")->setText(QStringLiteral("/sounds/ding.wav"));
    box(*d, "chbOnRemove")->click();
    box(*d, "chbOnAdd")->click();
    box(*d, "chbProxy")->click();
    QTest::keyClicks(edit(*d, "eServer"), QStringLiteral("proxy.local"));
    QTest::keyClicks(edit(*d, "ePort"), QStringLiteral("3128"));
    QTest::keyClicks(edit(*d, "eUser"), QStringLiteral("ann"));
    QTest::keyClicks(edit(*d, "ePassword"), QStringLiteral("s3cret"));
    edit(*d, "eName")->setText(QStringLiteral("Ann"));
    QTest::keyClicks(edit(*d, "eHomepage"), QStringLiteral("http://ann.example/"));
    QTest::keyClicks(edit(*d, "eEmail"), QStringLiteral("ann@example.org"));
    QTest::keyClicks(edit(*d, "eICQ"), QStringLiteral("123456"));
    box(*d, "chbAutosave")->click();
    find<FolderNameEdit>(*d, "dPictures")->setText(QStringLiteral("/home/ann/cams"));
    mask(*d)->setCurrentIndex(3);
    ok(*d);

    const Snapshot expected{
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Proxy|UseProxy"), QStringLiteral("1")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Proxy|Server"), QStringLiteral("proxy.local")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Proxy|Port"), QStringLiteral("3128")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Proxy|User"), QStringLiteral("ann")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Proxy|Password"), QStringLiteral("s3cret")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\User Information|Name"), QStringLiteral("Ann")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\User Information|Homepage"),
         QStringLiteral("http://ann.example/")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\User Information|Email"), QStringLiteral("ann@example.org")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\User Information|ICQ"), QStringLiteral("123456")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Multimedia|Autosave"), QStringLiteral("1")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Multimedia|Directory"), QStringLiteral("/home/ann/cams")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Multimedia|Mask"),
         QStringLiteral("Cam Name__DD_HH_MM_SS_MsMs")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Multimedia|PlaySound"), QStringLiteral("1")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Multimedia|WavFile"), QStringLiteral("/sounds/ding.wav")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Options|OnDelete"), QStringLiteral("1")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Options|OnRemove"), QStringLiteral("1")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Options|OnAdd"), QStringLiteral("1")},
        {QStringLiteral("Software\\Quillfen\\Glimmerscope\\Options|Splash"), QStringLiteral("0")},
    };
    // Only the names listed in expected are checked; the snapshot's cross-key entries are ignored
    // here.
    const Snapshot stored = snapshot();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(stored.value(it.key()), it.value()) << it.key().toStdString();
    // Category is never shown by the dialog, so OK must leave it as firstRunStore wrote it.
    EXPECT_EQ(text(SettingsKeys::Options, "Category"), QStringLiteral("World")) << "the category is not the dialog's";
    // The autosave flag is written under the name the dialog reads.
    SettingsFile file(SettingsFile::defaultPath());
    // Checks the name as it sits in the file, not only as Registry reads it back.
    EXPECT_TRUE(file.valueNames(path(SettingsKeys::Multimedia)).contains(QStringLiteral("Autosave")));

    // Opened again, the dialog shows what was stored.
    auto again = open();
    EXPECT_EQ(edit(*again, "ePassword")->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(mask(*again)->currentIndex(), 3);
    EXPECT_TRUE(widget(*again, "eServer")->isEnabled());
    EXPECT_TRUE(widget(*again, "dPictures")->isEnabled());
    EXPECT_TRUE(widget(*again, "bTest")->isEnabled());
}

// A stored mask that is not one of the six entries leaves the combo box with no row selected, and
// OK then stores the first-run default mask.
TEST_F(PreferencesDialog, anUnknownMaskShowsNoSelectionAndOkStoresTheDefault)
{
    firstRunStore();
    write(SettingsKeys::Multimedia, QStringLiteral("Mask"), QStringLiteral("Cam Name__HH"));
    auto d = open();
    EXPECT_EQ(mask(*d)->currentIndex(), -1);
    EXPECT_EQ(mask(*d)->currentText(), QString());
    ok(*d);
    EXPECT_EQ(text(SettingsKeys::Multimedia, "Mask"), QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"));
}

// The stored mask matches a row regardless of letter case; OK writes the row's own spelling, not
// the stored one.
TEST_F(PreferencesDialog, aMaskInOtherLetterCaseSelectsItsRowAndOkStoresItsOwnSpelling)
{
    firstRunStore();
    write(SettingsKeys::Multimedia, QStringLiteral("Mask"), QStringLiteral("cam name__dd_hh_mm_ss"));
    auto d = open();
    EXPECT_EQ(mask(*d)->currentText(), QStringLiteral("Cam Name__DD_HH_MM_SS"));
    ok(*d);
    EXPECT_EQ(text(SettingsKeys::Multimedia, "Mask"), QStringLiteral("Cam Name__DD_HH_MM_SS"));
}

// Unchecking the proxy only disables its fields: OK still writes their current texts, the edited
// server and the untouched port, user and password alike.
TEST_F(PreferencesDialog, uncheckingTheProxyKeepsItsValuesAndDisabledFieldsAreWrittenToo)
{
    firstRunStore();
    write(SettingsKeys::Proxy, QStringLiteral("UseProxy"), true);
    write(SettingsKeys::Proxy, QStringLiteral("Server"), QStringLiteral("old.proxy"));
    write(SettingsKeys::Proxy, QStringLiteral("Port"), QStringLiteral("8080"));
    write(SettingsKeys::Proxy, QStringLiteral("User"), QStringLiteral("bob"));
    write(SettingsKeys::Proxy, QStringLiteral("Password"), QStringLiteral("pw"));
    auto d = open();
    ASSERT_TRUE(box(*d, "chbProxy")->isChecked());
    edit(*d, "eServer")->setText(QStringLiteral("new.proxy"));
    box(*d, "chbProxy")->click();
    for (const char *name : {"lServer", "eServer", "lPort", "ePort", "lUser", "eUser", "lPassword", "ePassword"})
        EXPECT_FALSE(widget(*d, name)->isEnabled()) << name;
    ok(*d);

    EXPECT_FALSE(flag(SettingsKeys::Proxy, "UseProxy"));
    EXPECT_EQ(text(SettingsKeys::Proxy, "Server"), QStringLiteral("new.proxy"));
    EXPECT_EQ(text(SettingsKeys::Proxy, "Port"), QStringLiteral("8080"));
    EXPECT_EQ(text(SettingsKeys::Proxy, "User"), QStringLiteral("bob"));
    EXPECT_EQ(text(SettingsKeys::Proxy, "Password"), QStringLiteral("pw"));
}

// Six characters of password must display as six stars while text() keeps the real value.
TEST_F(PreferencesDialog, thePasswordShowsAStarPerCharacter)
{
    firstRunStore();
    write(SettingsKeys::Proxy, QStringLiteral("Password"), QStringLiteral("secret"));
    auto d = open();
    QLineEdit *password = edit(*d, "ePassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), QStringLiteral("secret"));
    EXPECT_EQ(password->displayText(), QStringLiteral("******"));
}

// SetUp cleared the session bus address, so no keyring is reachable and the Proxy page must show
// its note below the password field.
TEST_F(PreferencesDialog, withoutAKeyringTheProxyPageSaysThePasswordIsInTheFile)
{
    firstRunStore();
    auto d = open();
    // Tab 1 is Proxy; the note is only visible while its page is current.
    find<QTabWidget>(*d, "PageControl")->setCurrentIndex(1);
    auto *note = d->findChild<QLabel *>(QStringLiteral("lPasswordNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Stored in the settings file: no keyring is running"));
    EXPECT_GT(note->y(), edit(*d, "ePassword")->geometry().bottom());
}

// Each field's accessible name must come from its own label. Browse edits are checked on their
// inner line edit and their button, and the mask combo box through its label relation.
TEST_F(PreferencesDialog, screenReadersNameEachFieldByItsOwnLabel)
{
    firstRunStore();
    auto d = open();
    auto name = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    const std::pair<const char *, const char *> edits[] = {
        {"eServer", "Server:"}, {"ePort", "Port:"},         {"eUser", "User:"},   {"ePassword", "Password:"},
        {"eName", "Name:"},     {"eHomepage", "Homepage:"}, {"eEmail", "Email:"}, {"eICQ", "ICQ:"},
    };
    for (const auto &[field, label] : edits)
        EXPECT_EQ(name(edit(*d, field)), QString::fromUtf8(label)) << field;
    EXPECT_EQ(name(find<FolderNameEdit>(*d, "dPictures")->lineEdit()), QStringLiteral("Select directory"));
    EXPECT_EQ(name(find<FileNameEdit>(*d, "fSound")->lineEdit()), QStringLiteral("Sound file"));
    for (const char *browse : {"dPictures", "fSound"})
        EXPECT_EQ(name(find<BrowseEdit>(*d, browse)->browseButton()), QStringLiteral("Browse")) << browse;
    const auto maskLabels = QAccessible::queryAccessibleInterface(mask(*d))->relations(QAccessible::Label);
    ASSERT_FALSE(maskLabels.isEmpty());
    EXPECT_EQ(maskLabels.first().first->text(QAccessible::Name), QStringLiteral("Filename mask"));
}

// F1 in any field must reach HelpSystem with context 11. The seam records the context instead of
// opening a viewer.
TEST_F(PreferencesDialog, f1OpensThePreferencesHelpTopic)
{
    firstRunStore();
    QList<int> contexts;
    ScopedSeam helpViewer(&HelpSystem::setHandler, [&](const QString &, int context) { contexts << context; });
    auto d = open();
    // A shortcut works in the active window.
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    QTest::keyClick(edit(*d, "eName"), Qt::Key_F1);
    EXPECT_EQ(contexts, QList<int>{11});
}

// Standalone test, not using the fixture: it points the session bus address at a socket path that
// does not exist, so no bus can answer.
TEST(PasswordNote, aBusWithoutAKeyringServiceIsNoKeyring)
{
    // A session bus address where no bus answers at all.
    QTemporaryDir dir;
    const QByteArray old = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("no-bus"))));
    const bool keeps = Registry(dir.filePath(QStringLiteral("settings.sqlite"))).keepsPasswordInKeyring();
    // The old address is restored before the assertion, so a failure does not leave the changed
    // variable behind.
    qputenv("DBUS_SESSION_BUS_ADDRESS", old);
    EXPECT_FALSE(keeps);
}

// Runs the same edits three times, cancelling with the Cancel button, the Escape key and close().
// Each time the store must compare equal to the snapshot taken before.
TEST_F(PreferencesDialog, cancelAfterChangesLeavesTheStoreAsItWas)
{
    firstRunStore();
    const Snapshot before = snapshot();
    for (int way = 0; way < 3; ++way) {
        TfrPreferences d(programFolder, nullptr);
        // exec() blocks, so the edits are queued with a zero timer and run inside the dialog's own
        // modal loop.
        QTimer::singleShot(0, &d, [&] {
            box(d, "chbSplash")->click();
            box(d, "chbProxy")->click();
            QTest::keyClicks(edit(d, "eServer"), QStringLiteral("changed"));
            edit(d, "eName")->setText(QStringLiteral("Someone else"));
            mask(d)->setCurrentIndex(0);
            if (way == 0)
                find<QPushButton>(d, "bCancel")->click();
            else if (way == 1)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
        });
        EXPECT_EQ(d.exec(), int(QDialog::Rejected)) << way;
        EXPECT_EQ(snapshot(), before) << way;
    }
}

// Every value of the settings file as SQLite holds it: type and bytes.
static QMap<QString, QString> rawEntries()
{
    SqliteDatabase db(SettingsFile::defaultPath(), SqliteDatabase::Mode::ReadWriteExisting);
    SqliteStatement select(db,
                           "SELECT key || '|' || name, type || ':' || typeof(data) || ':' || hex(data) FROM entries");
    QMap<QString, QString> all;
    while (select.step())
        all.insert(select.text(0), select.text(1));
    return all;
}

// Seeds values the dialog must not rewrite: a 1,048,576-character name, a 40,012-character sound
// path, an expandable text and a flag of 7. Only Email is then edited; every other row must keep
// its exact type and bytes after OK.
TEST_F(PreferencesDialog, okLeavesWhatTheUserDidNotTouchAsStoredAndSaysWhatIsTooLongToEdit)
{
    firstRunStore();
    const QString longName = QString(1 << 20, u'a');
    const QString longWav = QStringLiteral("/sounds/") + QString(40000, u'w') + QStringLiteral(".wav");
    write(SettingsKeys::UserInformation, QStringLiteral("Name"), longName);
    write(SettingsKeys::Multimedia, QStringLiteral("WavFile"), longWav);
    write(SettingsKeys::Multimedia, QStringLiteral("Directory"), QStringLiteral("/home/ann/cams"));
    write(SettingsKeys::Options, QStringLiteral("OnAdd"), true);
    // Written by another program: an expandable text and a flag of 7.
    SettingsFile(SettingsFile::defaultPath())
        .writeValue(path(SettingsKeys::Proxy), QStringLiteral("User"),
                    {SettingsFile::Type::ExpandText, QStringLiteral("%USER%")});
    SettingsFile(SettingsFile::defaultPath())
        .writeValue(path(SettingsKeys::Options), QStringLiteral("OnDelete"), {SettingsFile::Type::Flag, qint64(7)});
    const QMap<QString, QString> before = rawEntries();

    QStringList notes;
    // Polls every 10 ms for a modal message box and accepts it, so a box raised while the dialog
    // opens does not block the test; qWait(50) gives the timer time to fire.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *note = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            notes << note->text();
            note->accept();
        }
    });
    answer.start(10);
    auto d = open();
    QTest::qWait(50);
    // One message must name both overlong fields, and those two fields become read-only while the
    // others stay editable.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.first().contains(QLatin1String("Name"))) << notes.first().toStdString();
    EXPECT_TRUE(notes.first().contains(QLatin1String("Sound file"))) << notes.first().toStdString();
    EXPECT_TRUE(edit(*d, "eName")->isReadOnly());
    EXPECT_TRUE(find<FileNameEdit>(*d, "fSound")->lineEdit()->isReadOnly());
    EXPECT_FALSE(edit(*d, "eHomepage")->isReadOnly());
    // The read-only name field holds at most 201 characters of the 1,048,576 stored.
    EXPECT_LE(edit(*d, "eName")->text().size(), 201);

    QTest::keyClicks(edit(*d, "eEmail"), QStringLiteral("ann@example.org"));
    ok(*d);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(d->result(), int(QDialog::Accepted));

    const QMap<QString, QString> after = rawEntries();
    EXPECT_EQ(after.keys(), before.keys());
    // The Email row's key is built case-folded to match the key column of the raw rows, so that
    // row can be skipped in the comparison.
    const QString email = path(SettingsKeys::UserInformation).toCaseFolded() + QStringLiteral("|Email");
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() == email)
            continue;
        // Compared whole, reported short.
        EXPECT_TRUE(after.value(it.key()) == it.value())
            << it.key().toStdString() << ": " << after.value(it.key()).left(60).toStdString() << " was "
            << it.value().left(60).toStdString();
    }
    EXPECT_EQ(text(SettingsKeys::UserInformation, "Email"), QStringLiteral("ann@example.org"));
    // The full long name must still read back after OK, although the field showed only part of it.
    EXPECT_EQ(text(SettingsKeys::UserInformation, "Name"), longName);
}

// Return in a line edit must trigger OK, and the typed name must be saved.
TEST_F(PreferencesDialog, enterPressesOk)
{
    firstRunStore();
    TfrPreferences d(programFolder, nullptr);
    QTimer::singleShot(0, &d, [&] {
        edit(d, "eName")->setText(QStringLiteral("Typed then Enter"));
        QTest::keyClick(edit(d, "eName"), Qt::Key_Return);
    });
    EXPECT_EQ(d.exec(), int(QDialog::Accepted));
    EXPECT_EQ(text(SettingsKeys::UserInformation, "Name"), QStringLiteral("Typed then Enter"));
}

// Typed keys other than digits are dropped: "8a0-8 x1" leaves "8081". insert() bypasses the key
// filter, so ":x" goes in as is.
TEST_F(PreferencesDialog, portAndIcqTakeDigitsOnly)
{
    firstRunStore();
    // Turning the proxy on first enables the port field, so it can take keystrokes.
    write(SettingsKeys::Proxy, QStringLiteral("UseProxy"), true);
    auto d = open();
    for (const char *name : {"ePort", "eICQ"}) {
        QLineEdit *e = edit(*d, name);
        QTest::keyClicks(e, QStringLiteral("8a0-8 x1"));
        EXPECT_EQ(e->text(), QStringLiteral("8081")) << name;
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), QStringLiteral("808")) << name;
        // Pasted text is not filtered.
        e->insert(QStringLiteral(":x"));
        EXPECT_EQ(e->text(), QStringLiteral("808:x")) << name;
    }
}

// Each check box enables its own fields. Turning Autosave off again disables the folder edit
// together with its browse button, while the label stays enabled.
TEST_F(PreferencesDialog, theCheckBoxesSwitchTheirFields)
{
    firstRunStore();
    auto d = open();
    box(*d, "chbSound")->click();
    EXPECT_TRUE(widget(*d, "fSound")->isEnabled());
    EXPECT_TRUE(widget(*d, "bTest")->isEnabled());
    box(*d, "chbAutosave")->click();
    EXPECT_TRUE(widget(*d, "dPictures")->isEnabled());
    EXPECT_TRUE(mask(*d)->isEnabled());
    box(*d, "chbAutosave")->click();
    EXPECT_FALSE(widget(*d, "dPictures")->isEnabled());
    EXPECT_FALSE(find<FolderNameEdit>(*d, "dPictures")->browseButton()->isEnabled());
    EXPECT_TRUE(widget(*d, "lPictures")->isEnabled());
    box(*d, "chbProxy")->click();
    EXPECT_TRUE(widget(*d, "lPassword")->isEnabled());
    EXPECT_TRUE(widget(*d, "ePassword")->isEnabled());
}

// A short 16-bit PCM tone.
QByteArray toneWav()
{
    QByteArray samples(8000, '\0');
    for (int i = 0; i < samples.size(); i += 2)
        samples[i + 1] = char((i / 16) % 2 ? 0x20 : 0xE0);
    QByteArray wav("RIFF");
    // Each helper converts the value to little-endian in place, then appends its raw bytes, as the
    // RIFF format requires.
    auto put32 = [&](quint32 v) { wav.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4); };
    auto put16 = [&](quint16 v) { wav.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2); };
    // The RIFF size counts everything after this field: 36 header bytes plus 8,000 sample bytes.
    put32(quint32(36 + samples.size()));
    wav.append("WAVEfmt ");
    // The fmt chunk: size 16, PCM format 1, one channel, 8,000 Hz, 16,000 bytes per second (8,000
    // × 2), 2-byte frames, 16 bits.
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    wav.append("data");
    put32(quint32(samples.size()));
    return wav + samples;
}

// Test plays whatever the sound field holds, through the player passed to the dialog, even before
// OK. With an empty field it starts nothing, and the store is never touched.
TEST_F(PreferencesDialog, testPlaysTheFileInTheFieldThroughTheMainWindowsPlayer)
{
    firstRunStore();
    QFile wav(dir.filePath(QStringLiteral("ding.wav")));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write(toneWav());
    wav.close();
    WavPlayer player(QStringLiteral("null")); // ALSA's output that throws the sound away
    auto d = open(&player);
    box(*d, "chbSound")->click();
    find<FileNameEdit>(*d, "fSound")->setText(wav.fileName()); // not saved: Test plays it all the same
    find<QPushButton>(*d, "bTest")->click();
    EXPECT_TRUE(player.isPlaying()) << player.lastError().toStdString();
    EXPECT_EQ(player.currentFile(), wav.fileName());

    find<FileNameEdit>(*d, "fSound")->setText(QString());
    find<QPushButton>(*d, "bTest")->click();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(text(SettingsKeys::Multimedia, "WavFile"), QString());
}

// Each browse button opens a file chooser; the test drives it from a timer queued before the
// click, so the timer fires inside the chooser's modal loop.
TEST_F(PreferencesDialog, theBrowseButtonsPickTheWavFileAndThePictureFolder)
{
    firstRunStore();
    QFile wav(dir.filePath(QStringLiteral("chime.wav")));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write(toneWav());
    wav.close();
    const QString pictures = dir.filePath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));

    auto d = open();
    box(*d, "chbSound")->click();
    box(*d, "chbAutosave")->click();
    // Returns the chooser's name filters joined by ';', after either rejecting the chooser or
    // selecting choice and accepting it.
    auto pick = [&](BrowseEdit *edit, const QString &choice, bool accept) {
        QString filter;
        QTimer::singleShot(0, d.get(), [&] {
            auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            filter = chooser->nameFilters().join(u';');
            if (!accept) {
                chooser->reject();
                return;
            }
            chooser->setDirectory(QFileInfo(choice).absolutePath());
            chooser->selectFile(choice);
            static_cast<QDialog *>(chooser)->accept(); // as the dialog's own Open button does
        });
        edit->browseButton()->click();
        return filter;
    };
    auto *sound = find<FileNameEdit>(*d, "fSound");
    EXPECT_EQ(pick(sound, wav.fileName(), true), QStringLiteral("Wav Files (*.wav)"));
    EXPECT_EQ(sound->text(), wav.fileName());
    // Cancelling the chooser must leave the field's earlier text in place.
    pick(sound, QString(), false);
    EXPECT_EQ(sound->text(), wav.fileName()) << "cancelled: the field keeps its text";

    auto *folder = find<FolderNameEdit>(*d, "dPictures");
    pick(folder, pictures, true);
    EXPECT_EQ(folder->text(), pictures);
    ok(*d);
    EXPECT_EQ(text(SettingsKeys::Multimedia, "WavFile"), wav.fileName());
    EXPECT_EQ(text(SettingsKeys::Multimedia, "Directory"), pictures);
}

// The store is not seeded here, so the Proxy key holds only Server. The dialog must report the
// missing flag with the store's own error text.
TEST_F(PreferencesDialog, aMissingFlagIsReportedWithTheStoresError)
{
    // A store whose Proxy key holds texts but lost its flag.
    write(SettingsKeys::Proxy, QStringLiteral("Server"), QStringLiteral("kept.proxy"));
    auto d = open();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Failed to get data for 'UseProxy'")});
    // Loading stopped at the flag: nothing after it was read.
    EXPECT_EQ(edit(*d, "eServer")->text(), QString());
}

// Tab moves focus through each page in a fixed order. The proxy, autosave, sound and folder-limit
// flags are stored on first, because disabled fields are skipped by Tab.
TEST_F(PreferencesDialog, tabWalksEachPageInItsOrder)
{
    firstRunStore();
    write(SettingsKeys::Proxy, QStringLiteral("UseProxy"), true);
    write(SettingsKeys::Multimedia, QStringLiteral("Autosave"), true);
    write(SettingsKeys::Multimedia, QStringLiteral("PlaySound"), true);
    write(SettingsKeys::Multimedia, QStringLiteral("LimitFolder"), true);
    auto d = open();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    auto *tabs = find<QTabWidget>(*d, "PageControl");
    const std::vector<std::pair<int, std::vector<const char *>>> orders = {
        {0, {"chbSound", "bTest", "chbOnDelete", "chbOnRemove", "chbOnAdd", "fSound", "chbSplash"}},
        {1, {"chbProxy", "eServer", "ePort", "eUser", "ePassword"}},
        {2, {"eName", "eHomepage", "eEmail", "eICQ"}},
        {3, {"chbAutosave", "Mask", "dPictures"}},
        {4, {"chbKeepTrying", "chbSaveChangedOnly", "chbLimitFolder", "eKeepDays", "eKeepMegabytes"}},
    };
    for (const auto &[page, order] : orders) {
        tabs->setCurrentIndex(page);
        // Focus is put on each page's first field directly; only the steps after it are made with
        // Tab.
        widget(*d, order.front())->setFocus(Qt::OtherFocusReason);
        for (size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            // A browse edit hands its focus to its line edit.
            while (focused && focused->objectName().isEmpty())
                focused = focused->parentWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->objectName().toStdString(), order[i]) << "after " << order[i - 1];
        }
    }
}

// On a store written by writeDefaults, the Options page shows the defaults. After OK the changes
// land under Options for KeepTrying and under Multimedia for the other four values.
TEST_F(PreferencesDialog, theOptionsPageShowsWhatANewStoreHoldsAndOkStoresItsChanges)
{
    Registry().writeDefaults();
    auto d = open();
    auto *tabs = find<QTabWidget>(*d, "PageControl");
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->tabText(4), QStringLiteral("Options"));
    // Every tab in sight, none behind scroll buttons.
    const QTabBar *bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_LE(bar->tabRect(i).right(), bar->width()) << tabs->tabText(i).toStdString();
    EXPECT_EQ(box(*d, "chbKeepTrying")->text(), QStringLiteral("Keep trying after a failed download"));
    EXPECT_FALSE(box(*d, "chbKeepTrying")->isChecked());
    EXPECT_EQ(box(*d, "chbSaveChangedOnly")->text(), QStringLiteral("Save only changed pictures"));
    EXPECT_TRUE(box(*d, "chbSaveChangedOnly")->isChecked());
    EXPECT_FALSE(box(*d, "chbLimitFolder")->isChecked());
    EXPECT_EQ(edit(*d, "eKeepDays")->text(), QStringLiteral("30"));
    EXPECT_EQ(edit(*d, "eKeepMegabytes")->text(), QStringLiteral("1000"));
    EXPECT_FALSE(edit(*d, "eKeepDays")->isEnabled());
    EXPECT_FALSE(edit(*d, "eKeepMegabytes")->isEnabled());

    box(*d, "chbKeepTrying")->click();
    box(*d, "chbSaveChangedOnly")->click();
    box(*d, "chbLimitFolder")->click();
    EXPECT_TRUE(edit(*d, "eKeepDays")->isEnabled());
    edit(*d, "eKeepDays")->clear();
    // The digit filter drops " days", so "7" is what gets stored.
    QTest::keyClicks(edit(*d, "eKeepDays"), QStringLiteral("7 days"));
    edit(*d, "eKeepMegabytes")->clear();
    QTest::keyClicks(edit(*d, "eKeepMegabytes"), QStringLiteral("250"));
    ok(*d);
    EXPECT_TRUE(flag(SettingsKeys::Options, "KeepTrying"));
    EXPECT_FALSE(flag(SettingsKeys::Multimedia, "SaveChangedOnly"));
    EXPECT_TRUE(flag(SettingsKeys::Multimedia, "LimitFolder"));
    EXPECT_EQ(text(SettingsKeys::Multimedia, "KeepDays"), QStringLiteral("7"));
    EXPECT_EQ(text(SettingsKeys::Multimedia, "KeepMegabytes"), QStringLiteral("250"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// firstRunStore writes none of the Options page values. The dialog then shows them off and 30
// days, and OK must not write SaveChangedOnly, so it still reads false.
TEST_F(PreferencesDialog, aStoreFromBeforeTheOptionsPageKeepsSavingEveryPicture)
{
    // Written before the Options page existed: none of its values is there.
    firstRunStore();
    auto d = open();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(box(*d, "chbKeepTrying")->isChecked());
    EXPECT_FALSE(box(*d, "chbSaveChangedOnly")->isChecked());
    EXPECT_FALSE(box(*d, "chbLimitFolder")->isChecked());
    EXPECT_EQ(edit(*d, "eKeepDays")->text(), QStringLiteral("30"));
    ok(*d);
    // Untouched, the setting is not written: it still reads as the old store meant it.
    Registry r;
    EXPECT_FALSE(r.openKey(path(SettingsKeys::Multimedia), false).read(Settings::SaveChangedOnly))
        << "OK keeps what the store meant";
}

// The page left open at OK is not remembered: a new dialog starts on tab 0.
TEST_F(PreferencesDialog, eachOpeningStartsOnGeneral)
{
    firstRunStore();
    auto d = open();
    find<QTabWidget>(*d, "PageControl")->setCurrentIndex(3);
    ok(*d);
    auto again = open();
    EXPECT_EQ(find<QTabWidget>(*again, "PageControl")->currentIndex(), 0);
}

// The named controls under a widget, each inside its parent and clear of its
// named siblings.
void expectLaidOutInside(QWidget *parent, const QString &where)
{
    QList<QWidget *> controls;
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(u'q'))
            controls << child;
    for (QWidget *w : controls) {
        const std::string name = (where + u'/' + w->objectName()).toStdString();
        EXPECT_TRUE(parent->rect().contains(w->geometry())) << name << " leaves its parent";
        // A label or check box cut off at its right edge shows part of its text.
        if (qobject_cast<QLabel *>(w) || qobject_cast<QCheckBox *>(w)) {
            // A label or check box narrower than its size hint shows part of its text.
            EXPECT_GE(w->width(), w->sizeHint().width()) << name << " is narrower than its text";
        }
        for (QWidget *other : controls) {
            if (w != other) {
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << name << " overlaps " << other->objectName().toStdString();
            }
        }
        if (qobject_cast<QGroupBox *>(w))
            expectLaidOutInside(w, where + u'/' + w->objectName());
    }
}

// Every page must have at least three direct child widgets and pass the layout check. The OK and
// Cancel buttons must sit inside the dialog and clear of the tab widget.
TEST_F(PreferencesDialog, nothingOverlapsOrIsCutOffOnAnyTab)
{
    firstRunStore();
    auto d = open();
    auto *tabs = find<QTabWidget>(*d, "PageControl");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QWidget *page = tabs->widget(i);
        ASSERT_GE(page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 3);
        expectLaidOutInside(page, tabs->tabText(i));
    }
    const QRect buttons = find<QPushButton>(*d, "bOK")->geometry().united(find<QPushButton>(*d, "bCancel")->geometry());
    EXPECT_FALSE(buttons.intersects(tabs->geometry()));
    EXPECT_TRUE(d->rect().contains(buttons));
}

// The certificate list shows each pin as host:port followed by its hash in colon-separated hex.
// Removing a row only changes the list until OK.
TEST_F(PreferencesDialog, theOptionsPageListsTrustedCertificatesAndOkRemovesThem)
{
    firstRunStore();
    const QString file = SettingsFile::defaultPath();
    CertificatePins pins;
    pins.trust(QStringLiteral("cam.example"), 443, QByteArray(32, '\x11'));
    pins.trust(QStringLiteral("[::1]"), 8443, QByteArray(32, '\x22'));
    pins.save(file);

    auto d = open();
    auto *list = find<QListWidget>(*d, "lbCertificates");
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(1)->text().startsWith(QStringLiteral("[::1]:8443  22:22:22:")))
        << list->item(1)->text().toStdString();
    list->setCurrentRow(0);
    find<QPushButton>(*d, "bRemoveCertificate")->click();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(CertificatePins::load(file).pins().size(), 2) << "nothing is removed before OK";

    // A certificate trusted elsewhere while the dialog is open stays.
    CertificatePins meanwhile = CertificatePins::load(file);
    meanwhile.trust(QStringLiteral("new.example"), 443, QByteArray(32, '\x33'));
    meanwhile.save(file);
    ok(*d);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    const CertificatePins after = CertificatePins::load(file);
    EXPECT_TRUE(after.pinFor(QStringLiteral("cam.example"), 443).isEmpty());
    EXPECT_EQ(after.pinFor(QStringLiteral("[::1]"), 8443), QByteArray(32, '\x22'));
    EXPECT_EQ(after.pinFor(QStringLiteral("new.example"), 443), QByteArray(32, '\x33'));
}

} // namespace
