#include "Registry.h"
#include "SettingsError.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"
#include "SettingsSchema.h"
#include "SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString Options = QString::fromLatin1(SettingsKeys::Options);
const QString Multimedia = QString::fromLatin1(SettingsKeys::Multimedia);
const QString Proxy = QString::fromLatin1(SettingsKeys::Proxy);

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : mode_t(-1);
}

// Files of a folder whose name begins with the prefix (the moved-aside copies).
QStringList filesBeginningWith(const QString &path, const QString &prefix)
{
    return QDir(QFileInfo(path).absolutePath()).entryList({prefix + u'*'}, QDir::Files);
}

// Runs work in a child process that is not the owner of the files made here
// (root reads and writes any file, so a root test runs it as "nobody") and
// returns what the work returned.
QString asAnotherUser(const std::function<QString()> &work)
{
    int out[2];
    if (::pipe(out) != 0)
        return QStringLiteral("(no pipe)");
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(out[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(2);
        const QByteArray text = work().toUtf8();
        const bool written = ::write(out[1], text.constData(), size_t(text.size())) == text.size();
        _exit(written ? 0 : 3);
    }
    ::close(out[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("(child failed)");
    return QString::fromUtf8(text);
}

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
    EXPECT_EQ(store.file().valueNames(Multimedia),
              (QStringList{QStringLiteral("Autosave"), QStringLiteral("Directory")}));
}

TEST_F(SettingsStore, aFlagOfAnotherTypeReadsAsItsDefaultAndSaysSo)
{
    Registry store(path);
    Registry::Key options = store.openKey(Options, true);
    options.writeBool(QStringLiteral("Splash"), false);
    struct Case
    {
        const char *what;
        const char *typeAndData; // as another program's SQL leaves them
        bool read;
        bool named;
    };
    const Case cases[] = {
        {"a flag", "4, 0", false, false},
        {"a flag of any number", "4, -7", true, false},
        {"a text", "1, 'abc'", true, true},
        {"a text of a number", "1, '0'", true, true},
        {"a flag holding letters", "4, 'abc'", true, true},
        {"a flag holding bytes", "4, X'00FF'", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            SqliteDatabase db(path, SqliteDatabase::Mode::ReadWriteExisting);
            db.exec(QStringLiteral("UPDATE entries SET (type, data) = (%1) WHERE folded = 'splash'")
                        .arg(QLatin1String(c.typeAndData))
                        .toUtf8()
                        .constData());
        }
        QString problem;
        EXPECT_EQ(options.readOrDefault(Settings::Splash, &problem), c.read);
        EXPECT_EQ(!problem.isEmpty(), c.named);
        if (c.named) {
            EXPECT_TRUE(problem.contains(QLatin1String("'Splash'"))) << problem.toStdString();
            EXPECT_EQ(errorOf([&] { options.read(Settings::Splash); }),
                      QStringLiteral("Invalid data type for 'Splash'"));
        }
    }
    // A missing flag is no other type: it fails as before.
    QString problem;
    EXPECT_EQ(errorOf([&] { options.readOrDefault(Settings::OnAdd, &problem); }),
              QStringLiteral("Failed to get data for 'OnAdd'"));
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

TEST_F(SettingsStore, aChangeByAnotherConnectionIsSeenAtTheNextRead)
{
    Registry registry(path);
    Registry::Key options = registry.openKey(Options, true);
    options.writeString(QStringLiteral("Category"), QStringLiteral("World"));
    options.writeString(QStringLiteral("Country"), QStringLiteral("Chile"));
    // Read once, so that the process holds its copy of each, also of a missing one.
    EXPECT_EQ(options.readString(QStringLiteral("category")), QStringLiteral("World"));
    EXPECT_EQ(options.readString(QStringLiteral("country")), QStringLiteral("Chile"));
    EXPECT_EQ(options.readString(QStringLiteral("Language")), QString());

    SqliteDatabase other(path, SqliteDatabase::Mode::ReadWriteExisting);
    const QString key = Options.toCaseFolded();
    struct Case
    {
        QString sql;
        const char *name;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("UPDATE entries SET data = 'Animals' WHERE folded = 'category'"), "Category",
         QStringLiteral("Animals")},
        {QStringLiteral("DELETE FROM entries WHERE folded = 'country'"), "Country", QString()},
        {QStringLiteral("INSERT INTO entries VALUES ('%1', 'language', 'Language', 1, 'Latin')").arg(key), "Language",
         QStringLiteral("Latin")},
    };
    for (const Case &c : cases) {
        other.exec(c.sql.toUtf8().constData());
        EXPECT_EQ(options.readString(QLatin1String(c.name)), c.expected) << c.sql.toStdString();
    }
    // A file another program has turned to a write-ahead log: its commits
    // leave the file's change counter alone, and are seen all the same.
    other.exec("PRAGMA journal_mode = WAL");
    EXPECT_EQ(options.readString(QStringLiteral("Category")), QStringLiteral("Animals"));
    other.exec("UPDATE entries SET data = 'Rivers' WHERE folded = 'category'");
    EXPECT_EQ(options.readString(QStringLiteral("Category")), QStringLiteral("Rivers"));

    // This connection's own writes leave the file's data version alone; they
    // are seen at once all the same, also through another store of the file.
    options.writeString(QStringLiteral("Category"), QStringLiteral("Space"));
    options.writeBool(QStringLiteral("Splash"), true);
    Registry elsewhere(path);
    const Registry::Key again = elsewhere.openKey(Options, false);
    EXPECT_EQ(again.readString(QStringLiteral("Category")), QStringLiteral("Space"));
    EXPECT_TRUE(again.readBool(QStringLiteral("Splash")));
    elsewhere.openKey(Options, false).writeBool(QStringLiteral("Splash"), false);
    EXPECT_FALSE(options.readBool(QStringLiteral("Splash")));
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

TEST_F(SettingsStore, storesKeepOneConnectionForTheirWholeLife)
{
    Registry main(path); // as the main window's, for the whole run
    main.openKey(Options, true).writeString(QStringLiteral("Category"), QStringLiteral("World"));
    // Every descriptor of this process that is open on the settings file.
    const auto descriptors = [&] {
        QStringList found;
        const QString target = QFileInfo(path).canonicalFilePath();
        for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            if (QFileInfo(QStringLiteral("/proc/self/fd/") + fd).symLinkTarget() == target)
                found << fd;
        return found;
    };
    const QStringList before = descriptors();
    ASSERT_EQ(before.size(), 1);
    for (int i = 0; i < 20; ++i) {
        {
            const Registry::Key key = main.openKey(Options, false);
            EXPECT_EQ(key.readString(QStringLiteral("category")), QStringLiteral("World"));
        }
        // A store made for one access, as a viewer makes one for each picture.
        Registry once(path);
        once.openKey(Options, true).writeBool(QStringLiteral("Splash"), i % 2 != 0);
        EXPECT_EQ(descriptors(), before);
    }
    EXPECT_TRUE(main.openKey(Options, false).readBool(QStringLiteral("Splash")));
}

TEST_F(SettingsStore, anOpenConnectionSeesWhatAnotherProcessWrote)
{
    SettingsFile store(path);
    store.createKey(Options);
    store.writeValue(Options, QStringLiteral("Category"), {SettingsFile::Type::Text, QStringLiteral("World")});
    EXPECT_EQ(store.readValue(Options, QStringLiteral("Category"))->data.toString(), QStringLiteral("World"));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SettingsFile other(path);
        other.writeValue(Options, QStringLiteral("Category"), {SettingsFile::Type::Text, QStringLiteral("Space")});
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(store.readValue(Options, QStringLiteral("Category"))->data.toString(), QStringLiteral("Space"));
}

TEST_F(SettingsStore, aStoreLockedByAnotherProgramIsNeitherDamagedNorMoved)
{
    {
        SettingsFile store(path);
        store.createKey(Options);
    }
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    SqliteDatabase holder(path, SqliteDatabase::Mode::ReadWriteExisting);
    holder.exec("BEGIN EXCLUSIVE");
    const QString message = SettingsFile(path).recoverIfDamaged();
    holder.exec("ROLLBACK");
    EXPECT_TRUE(message.startsWith(QStringLiteral("The settings are in use by another program: ") + path))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("damaged"))) << message.toStdString();
    EXPECT_TRUE(filesBeginningWith(path, QStringLiteral("settings.sqlite.damaged")).isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(SettingsFile(path).keyExists(Options));
}

TEST_F(SettingsStore, readsAndWritesWhileAnotherProgramHoldsTheStoreSaySo)
{
    Registry registry(path);
    registry.writeDefaults();
    const Registry::Key proxy = registry.openKey(Settings::UseProxy.keyPath(), false);
    ASSERT_TRUE(proxy.isOpen());
    Registry::Key options = registry.openKey(Settings::Splash.keyPath(), false);
    SqliteDatabase holder(path, SqliteDatabase::Mode::ReadWriteExisting);
    holder.exec("BEGIN EXCLUSIVE");
    const QString inUse = QStringLiteral("The settings are in use by another program: ") + path +
                          QStringLiteral(". Try again once the other program has finished.");
    auto failure = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const SettingsError &error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("(no error)");
    };
    // What the process already holds a copy of is the file as it was before
    // the other program began: it is answered from the copy. Anything else,
    // and every write, must wait for the file and say so.
    EXPECT_EQ(failure([&] { proxy.read(Settings::UseProxy); }), QStringLiteral("(no error)"));
    EXPECT_EQ(failure([&] { proxy.readString(QStringLiteral("Never written")); }), inUse);
    EXPECT_EQ(failure([&] { options.write(Settings::Splash, false); }), inUse);
    // A key unknown to the copy cannot be opened while the store is held.
    const Registry::Key later = registry.openKey(QStringLiteral("Software\\Elsewhere"), false);
    EXPECT_FALSE(later.isOpen());
    EXPECT_EQ(failure([&] { later.readString(QStringLiteral("Server")); }), inUse);
    holder.exec("ROLLBACK");
    EXPECT_FALSE(proxy.read(Settings::UseProxy));
}

TEST_F(SettingsStore, theCheckWaitsForALockThatIsSoonReleased)
{
    {
        SettingsFile store(path);
        store.createKey(Options);
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SqliteDatabase holder(path, SqliteDatabase::Mode::ReadWriteExisting);
        holder.exec("BEGIN EXCLUSIVE");
        (void)!::write(ready[1], "x", 1);
        ::usleep(700 * 1000);
        holder.exec("ROLLBACK");
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(SettingsFile(path).recoverIfDamaged(), QString());
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(SettingsFile(path).keyExists(Options));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(SettingsStore, aFileTheUserMayNotReadIsReportedAndLeftInPlace)
{
    {
        SettingsFile store(path);
        store.createKey(Options);
        store.writeValue(Options, QStringLiteral("Splash"), {SettingsFile::Type::Flag, qint64(1)});
    }
    // Reachable for the other user; the file itself is not readable for it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), ::geteuid() == 0 ? 0600 : 0000), 0);
    const QString seen = asAnotherUser([&] {
        SettingsFile store(path);
        const QString message = store.recoverIfDamaged();
        QString read;
        try {
            read =
                store.readValue(Options, QStringLiteral("Splash")) ? QStringLiteral("read") : QStringLiteral("missing");
        } catch (const SqliteError &) {
            read = QStringLiteral("failed");
        }
        Registry registry(path);
        QString flag;
        try {
            registry.openKey(Options, false).readBool(QStringLiteral("Splash"));
        } catch (const SettingsError &e) {
            flag = QString::fromUtf8(e.what());
        }
        return message + u'\n' + read + u'\n' + flag;
    });
    const QStringList parts = seen.split(u'\n');
    ASSERT_EQ(parts.size(), 3) << seen.toStdString();
    EXPECT_EQ(parts[2], QStringLiteral("Failed to get data for 'Splash'"));
    EXPECT_TRUE(parts[0].contains(path)) << seen.toStdString();
    EXPECT_TRUE(parts[0].contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << seen.toStdString();
    EXPECT_FALSE(parts[0].contains(QStringLiteral("damaged"))) << seen.toStdString();
    EXPECT_EQ(parts[1], QStringLiteral("failed"));
    ::chmod(QFile::encodeName(path).constData(), 0600);
    EXPECT_TRUE(filesBeginningWith(path, QStringLiteral("settings.sqlite.damaged")).isEmpty());
    SettingsFile owner(path);
    EXPECT_EQ(owner.readValue(Options, QStringLiteral("Splash"))->data.toLongLong(), 1);
}

TEST_F(SettingsStore, aFileTheUserMayReadButNotWriteKeepsItsValues)
{
    {
        SettingsFile store(path);
        store.createKey(Options);
        store.writeValue(Options, QStringLiteral("Category"), {SettingsFile::Type::Text, QStringLiteral("Space")});
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), ::geteuid() == 0 ? 0644 : 0444), 0);
    const QString seen = asAnotherUser([&] {
        SettingsFile store(path);
        const QString message = store.recoverIfDamaged();
        const auto value = store.readValue(Options, QStringLiteral("Category"));
        QString written = QStringLiteral("written");
        try {
            store.writeValue(Options, QStringLiteral("Category"), {SettingsFile::Type::Text, QStringLiteral("World")});
        } catch (const SqliteError &) {
            written = QStringLiteral("refused");
        }
        return message + u'\n' + (value ? value->data.toString() : QStringLiteral("(none)")) + u'\n' + written;
    });
    const QStringList parts = seen.split(u'\n');
    ASSERT_EQ(parts.size(), 3) << seen.toStdString();
    EXPECT_TRUE(parts[0].contains(path)) << seen.toStdString();
    EXPECT_TRUE(parts[0].contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << seen.toStdString();
    EXPECT_EQ(parts[1], QStringLiteral("Space"));
    EXPECT_EQ(parts[2], QStringLiteral("refused"));
    EXPECT_TRUE(filesBeginningWith(path, QStringLiteral("settings.sqlite.damaged")).isEmpty());
}

TEST_F(SettingsStore, aFileReadableByOthersIsNarrowedToTheUser)
{
    for (const bool atStartUp : {true, false}) {
        {
            SettingsFile store(path);
            store.createKey(Options);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
        SettingsFile store(path);
        if (atStartUp)
            EXPECT_EQ(store.recoverIfDamaged(), QString());
        else
            EXPECT_TRUE(store.keyExists(Options));
        EXPECT_EQ(modeOf(path), 0600u) << (atStartUp ? "at the start-up check" : "at the first read");
    }
}

} // namespace
