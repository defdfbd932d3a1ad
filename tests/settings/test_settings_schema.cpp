#include "PictureFileName.h"
#include "Registry.h"
#include "SettingsError.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"
#include "SettingsSchema.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <variant>

namespace {

class SettingsSchema : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // no keyring: the password stays in the file
    }
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("settings.sqlite"));
};

QString key(const char *k)
{
    return QString::fromLatin1(k);
}

TEST_F(SettingsSchema, theDefaultsAreWrittenUnderTheirNamesInTheirOrder)
{
    Registry store(path);
    store.writeDefaults();

    const std::pair<const char *, const char *> keys[] = {
        {SettingsKeys::Options, "Category,OnDelete,OnRemove,OnAdd,Splash,KeepTrying,WallPlaces,TrustedCertificates"},
        {SettingsKeys::Proxy, "UseProxy,Server,Port,User,Password"},
        {SettingsKeys::UserInformation, "Name,Homepage,Email,ICQ"},
        {SettingsKeys::Multimedia,
         "Autosave,Directory,Mask,PlaySound,WavFile,SaveChangedOnly,LimitFolder,KeepDays,KeepMegabytes"},
    };
    for (const auto &[keyPath, names] : keys)
        EXPECT_EQ(store.file().valueNames(key(keyPath)).join(u','), QLatin1String(names)) << keyPath;

    // Read back by name, not through the schema, so that a misspelt entry shows.
    const Registry::Key options = store.openKey(key(SettingsKeys::Options), false);
    EXPECT_EQ(options.readString(QStringLiteral("Category")), QStringLiteral("World"));
    EXPECT_TRUE(options.readBool(QStringLiteral("OnDelete")));
    EXPECT_FALSE(options.readBool(QStringLiteral("OnRemove")));
    EXPECT_FALSE(options.readBool(QStringLiteral("OnAdd")));
    EXPECT_TRUE(options.readBool(QStringLiteral("Splash")));
    const Registry::Key proxy = store.openKey(key(SettingsKeys::Proxy), false);
    EXPECT_FALSE(proxy.readBool(QStringLiteral("UseProxy")));
    for (const char *name : {"Server", "Port", "User", "Password"})
        EXPECT_EQ(proxy.readString(QString::fromLatin1(name)), QString()) << name;
    const Registry::Key user = store.openKey(key(SettingsKeys::UserInformation), false);
    EXPECT_EQ(user.readString(QStringLiteral("Name")), QStringLiteral("Glimmerscope user"));
    for (const char *name : {"Homepage", "Email", "ICQ"})
        EXPECT_EQ(user.readString(QString::fromLatin1(name)), QString()) << name;
    const Registry::Key multimedia = store.openKey(key(SettingsKeys::Multimedia), false);
    EXPECT_FALSE(multimedia.readBool(QStringLiteral("Autosave")));
    EXPECT_FALSE(multimedia.readBool(QStringLiteral("PlaySound")));
    EXPECT_EQ(multimedia.readString(QStringLiteral("Mask")), QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"));
    EXPECT_EQ(multimedia.readString(QStringLiteral("WavFile")), QString());
    EXPECT_EQ(multimedia.readString(QStringLiteral("Directory")), Registry::newAutosaveFolder());
    EXPECT_FALSE(options.readBool(QStringLiteral("KeepTrying")));
    EXPECT_TRUE(multimedia.readBool(QStringLiteral("SaveChangedOnly")));
    EXPECT_FALSE(multimedia.readBool(QStringLiteral("LimitFolder")));
    EXPECT_EQ(multimedia.readString(QStringLiteral("KeepDays")), QStringLiteral("30"));
    EXPECT_EQ(multimedia.readString(QStringLiteral("KeepMegabytes")), QStringLiteral("1000"));
    EXPECT_EQ(options.readString(QStringLiteral("TrustedCertificates")), QString());
}

// xdg-user-dirs names the pictures folder in the user's language; a new
// store's autosave folder is Glimmerscope in it.
TEST_F(SettingsSchema, aNewStoresAutosaveFolderIsGlimmerscopeInThePicturesFolder)
{
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
    QFile dirs(dir.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    dirs.close();
    Registry store(path);
    store.writeDefaults();
    const QString folder = store.openKey(key(SettingsKeys::Multimedia), false).readString(QStringLiteral("Directory"));
    qputenv("HOME", home);
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
    EXPECT_EQ(folder, dir.filePath(QStringLiteral("Bilder/Glimmerscope")));
}

// Another program wrote numbers where the program keeps texts: every read
// failed with "Invalid data type", and no certificate could be trusted again.
TEST_F(SettingsSchema, aTextSettingOfAnotherTypeReadsAsMissingIsNamedOnceAndMendedBySaving)
{
    Registry store(path);
    store.writeDefaults();
    EXPECT_EQ(store.mistypedSettings(), QString());
    Registry::Key options = store.openKey(key(SettingsKeys::Options), false);
    Registry::Key multimedia = store.openKey(key(SettingsKeys::Multimedia), false);
    options.writeBool(QStringLiteral("WallPlaces"), true);
    options.writeBool(QStringLiteral("TrustedCertificates"), false);
    multimedia.writeBool(QStringLiteral("KeepDays"), true);

    EXPECT_EQ(options.read(Settings::WallPlaces), QString());
    EXPECT_EQ(options.read(Settings::TrustedCertificates), QString());
    EXPECT_EQ(multimedia.read(Settings::KeepDays), QStringLiteral("30"));
    const QString named = store.mistypedSettings();
    EXPECT_TRUE(named.contains(QStringLiteral("The settings 'KeepDays', 'WallPlaces', 'TrustedCertificates' in ")))
        << named.toStdString();
    EXPECT_TRUE(named.contains(path)) << named.toStdString();
    // The settings of the original program keep their strict reading.
    options.writeBool(QStringLiteral("Category"), true);
    EXPECT_THROW(options.read(Settings::Category), SettingsError);
    EXPECT_FALSE(store.mistypedSettings().contains(QStringLiteral("Category")));

    options.write(Settings::TrustedCertificates, QStringLiteral("host:443 AB"));
    EXPECT_EQ(options.read(Settings::TrustedCertificates), QStringLiteral("host:443 AB"));
    EXPECT_FALSE(store.mistypedSettings().contains(QStringLiteral("TrustedCertificates")));
}

TEST_F(SettingsSchema, aStoreFromBeforeANewSettingReadsWhatItMeantThen)
{
    // Every value a first start wrote before these settings existed.
    Registry store(path);
    for (const AnySetting &entry : Settings::All) {
        std::visit(
            [&](const auto *setting) {
                if (setting->whenAbsent)
                    return;
                Registry::Key k = store.openKey(setting->keyPath(), true);
                k.write(*setting, setting->fallback());
            },
            entry);
    }
    const Registry::Key options = store.openKey(Settings::KeepTrying.keyPath(), false);
    const Registry::Key multimedia = store.openKey(Settings::SaveChangedOnly.keyPath(), false);
    EXPECT_FALSE(options.read(Settings::KeepTrying));
    // New files save changed pictures only; this one went on saving every one.
    EXPECT_TRUE(Settings::SaveChangedOnly.fallback());
    EXPECT_FALSE(multimedia.read(Settings::SaveChangedOnly));
    EXPECT_FALSE(multimedia.read(Settings::LimitFolder));
    EXPECT_EQ(multimedia.read(Settings::KeepDays), QStringLiteral("30"));
    // A stored value wins over the reading of a missing one.
    Registry::Key writable = store.openKey(Settings::SaveChangedOnly.keyPath(), true);
    writable.write(Settings::SaveChangedOnly, true);
    EXPECT_TRUE(multimedia.read(Settings::SaveChangedOnly));
    // A setting without a reading for its absence still fails as before.
    Registry fresh(dir.filePath(QStringLiteral("empty.sqlite")));
    const Registry::Key none = fresh.openKey(Settings::Autosave.keyPath(), false);
    EXPECT_THROW(static_cast<void>(none.read(Settings::Autosave)), SettingsError);
    EXPECT_FALSE(none.read(Settings::SaveChangedOnly)) << "a key that is missing altogether";
}

TEST_F(SettingsSchema, theMaskDefaultIsTheFirstOfTheFileNameMasksAFirstStartWrites)
{
    EXPECT_EQ(Settings::Mask.fallback(), PictureFileName::defaultMask());
}

TEST_F(SettingsSchema, eachNameIsOnceInItsKeyWhateverItsLetterCase)
{
    QSet<QString> seen;
    for (const AnySetting &entry : Settings::All) {
        const QString whole =
            std::visit([](const auto *s) { return (s->keyPath() + u'|' + s->valueName()).toCaseFolded(); }, entry);
        EXPECT_FALSE(seen.contains(whole)) << whole.toStdString();
        seen.insert(whole);
    }
    EXPECT_EQ(seen.size(), qsizetype(Settings::All.size()));
}

TEST_F(SettingsSchema, typedAccessorsReadWhatAnyLetterCaseWrote)
{
    Registry store(path);
    Registry::Key multimedia = store.openKey(Settings::Autosave.keyPath(), true);
    // Stores of earlier versions may hold a name in another case.
    multimedia.writeBool(QStringLiteral("AUTOSAVE"), true);
    multimedia.writeString(QStringLiteral("directory"), QStringLiteral("/pics"));
    EXPECT_TRUE(multimedia.read(Settings::Autosave));
    EXPECT_EQ(multimedia.read(Settings::Directory), QStringLiteral("/pics"));
    multimedia.write(Settings::Autosave, false);
    multimedia.write(Settings::Directory, QStringLiteral("/other"));
    EXPECT_FALSE(multimedia.readBool(QStringLiteral("Autosave")));
    EXPECT_EQ(multimedia.readString(QStringLiteral("Directory")), QStringLiteral("/other"));
    EXPECT_EQ(store.file().valueNames(Settings::Autosave.keyPath()),
              (QStringList{QStringLiteral("AUTOSAVE"), QStringLiteral("directory")}))
        << "a write keeps the stored spelling";
}

} // namespace
