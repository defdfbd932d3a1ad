#include "Registry.h"
#include "SettingsError.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"
#include "SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString Options = QString::fromLatin1(SettingsKeys::Options);
const QString Multimedia = QString::fromLatin1(SettingsKeys::Multimedia);
const QString Proxy = QString::fromLatin1(SettingsKeys::Proxy);

class SettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // no keyring here: the file keeps the password
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("store/settings.sqlite"));
    }
    QString errorOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const SettingsError &e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(no error)");
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(SettingsStore, opensWithoutCreateFailOnAMissingKeyAndWriteNothing)
{
    Registry store(path);
    const Registry::Key r = store.openKey(QString::fromLatin1(SettingsKeys::Product), false);
    EXPECT_FALSE(r.isOpen());
    EXPECT_EQ(r.readString(QStringLiteral("Category")), QString());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(SettingsStore, createMakesEveryKeyAboveAndFileIsPrivate)
{
    Registry r(path);
    ASSERT_TRUE(r.openKey(Options, true).isOpen());
    EXPECT_TRUE(r.openKey(QString::fromLatin1(SettingsKeys::Product), false).isOpen());
    EXPECT_TRUE(r.openKey(QStringLiteral("software\\QUILLFEN"), false).isOpen());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsStore, namesAreComparedWithoutRegardToCase)
{
    Registry store(path);
    Registry::Key r = store.openKey(Multimedia, true);
    ASSERT_TRUE(r.isOpen());
    r.writeBool(QStringLiteral("Autosave"), true);
    r.writeString(QStringLiteral("Directory"), QStringLiteral("/pics"));
    r = store.openKey(QStringLiteral("SOFTWARE\\quillfen\\glimmerscope\\multimedia"), false);
    ASSERT_TRUE(r.isOpen());
    EXPECT_TRUE(r.readBool(QStringLiteral("AutoSave")));
    EXPECT_EQ(r.readString(QStringLiteral("DIRECTORY")), QStringLiteral("/pics"));
    // Writing under another case replaces the one value instead of adding a second.
    r.writeBool(QStringLiteral("AUTOSAVE"), false);
    EXPECT_FALSE(r.readBool(QStringLiteral("Autosave")));
    EXPECT_EQ(store.file().valueNames(Multimedia), (QStringList{QStringLiteral("Autosave"), QStringLiteral("Directory")}));
}

TEST_F(SettingsStore, failuresCarryTheirOwnTexts)
{
    Registry store(path);
    Registry::Key r = store.openKey(Options, true);
    ASSERT_TRUE(r.isOpen());
    r.writeString(QStringLiteral("Category"), QStringLiteral("World"));
    r.writeBool(QStringLiteral("Splash"), true);
    EXPECT_EQ(errorOf([&] { r.readBool(QStringLiteral("OnDelete")); }),
              QStringLiteral("Failed to get data for 'OnDelete'"));
    EXPECT_EQ(errorOf([&] { r.readBool(QStringLiteral("Category")); }),
              QStringLiteral("Invalid data type for 'Category'"));
    EXPECT_EQ(errorOf([&] { r.readString(QStringLiteral("Splash")); }),
              QStringLiteral("Invalid data type for 'Splash'"));
    EXPECT_EQ(r.readString(QStringLiteral("Missing")), QString());
    // A key that could not be opened.
    r = store.openKey(QStringLiteral("Software\\Missing"), false);
    EXPECT_EQ(errorOf([&] { r.readBool(QStringLiteral("Splash")); }),
              QStringLiteral("Failed to get data for 'Splash'"));
    EXPECT_EQ(errorOf([&] { r.writeBool(QStringLiteral("Splash"), true); }),
              QStringLiteral("Failed to set data for 'Splash'"));

    // A store that cannot be written at all: its folder would be a regular file.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Registry refused(dir.filePath(QStringLiteral("blocker/settings.sqlite")));
    EXPECT_FALSE(refused.openKey(Options, true).isOpen());
}

TEST_F(SettingsStore, emptyPasswordIsStoredAsEmptyText)
{
    Registry store(path);
    Registry::Key r = store.openKey(Proxy, true);
    ASSERT_TRUE(r.isOpen());
    r.writeString(QStringLiteral("Password"), QString());
    const auto value = store.file().readValue(Proxy, QStringLiteral("Password"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, SettingsFile::Type::Text);
    EXPECT_EQ(value->data.toString(), QString());
    r.writeString(QStringLiteral("Password"), QStringLiteral("s3cret"));
    EXPECT_EQ(r.readString(QStringLiteral("password")), QStringLiteral("s3cret"));
}

TEST_F(SettingsStore, nothingIsCachedAcrossProcesses)
{
    Registry readerStore(path);
    Registry::Key reader = readerStore.openKey(Options, true);
    ASSERT_TRUE(reader.isOpen());
    reader.writeString(QStringLiteral("Category"), QStringLiteral("World"));

    // Two writers at once, each in its own process; nothing may be lost.
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Registry store(path);
            Registry::Key r = store.openKey(Options, true);
            const bool ok = r.isOpen();
            for (int i = 0; i < 50 && ok; ++i)
                r.writeString(QStringLiteral("W%1_%2").arg(writer).arg(i), QString::number(i));
            r.writeString(QStringLiteral("Category"), QStringLiteral("Animals"));
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The same open key sees what the other processes wrote.
    EXPECT_EQ(reader.readString(QStringLiteral("Category")), QStringLiteral("Animals"));
    for (int writer = 0; writer < 2; ++writer)
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(reader.readString(QStringLiteral("W%1_%2").arg(writer).arg(i)), QString::number(i));
}

TEST_F(SettingsStore, damagedStoreIsKeptAsideAndStartsAnew)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray garbage(4096, 'x');
    file.write(garbage);
    file.close();

    SettingsFile store(path);
    const QString message = store.recoverIfDamaged();
    EXPECT_TRUE(message.contains(QStringLiteral("damaged"))) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("settings.sqlite.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path).absolutePath() + u'/' + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);

    Registry r(path);
    EXPECT_FALSE(r.openKey(QString::fromLatin1(SettingsKeys::Product), false).isOpen()); // a first start again
    ASSERT_TRUE(r.openKey(Options, true).isOpen());
    EXPECT_EQ(SettingsFile(path).recoverIfDamaged(), QString());
}

TEST_F(SettingsStore, aForeignDatabaseIsNotTakenForTheStore)
{
    const QString foreign = dir.filePath(QStringLiteral("foreign.sqlite"));
    {
        SqliteDatabase db(foreign, SqliteDatabase::Mode::ReadWriteCreate);
        db.exec("CREATE TABLE t (x)");
    }
    EXPECT_TRUE(SettingsFile(foreign).recoverIfDamaged().contains(QStringLiteral("not a Glimmerscope settings store")));
    EXPECT_FALSE(QFileInfo::exists(foreign));

    Registry r(path);
    ASSERT_TRUE(r.openKey(Options, true).isOpen()); // our own store passes the check
    EXPECT_EQ(SettingsFile(path).recoverIfDamaged(), QString());
}

} // namespace
