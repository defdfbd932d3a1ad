#include "SettingsFile.h"

#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QHash>

#include <map>
#include <set>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int SchemaVersion = 1;
// "GlSt": lets a check tell our own file from any other SQLite database.
constexpr int ApplicationId = 0x476c5374;

QString normalisedKey(const QString &key)
{
    QString k = key;
    while (k.startsWith(u'\\'))
        k.remove(0, 1);
    while (k.endsWith(u'\\'))
        k.chop(1);
    return k;
}

QString folded(const QString &name)
{
    return name.toCaseFolded();
}

void createSchema(SqliteDatabase &db)
{
    db.exec("BEGIN IMMEDIATE");
    try {
        SqliteStatement version(db, "PRAGMA user_version");
        version.step();
        if (version.integer(0) == 0) {
            db.exec("CREATE TABLE keys (folded TEXT PRIMARY KEY, path TEXT NOT NULL)");
            db.exec("CREATE TABLE entries (key TEXT NOT NULL, folded TEXT NOT NULL, name TEXT NOT NULL,"
                    " type INTEGER NOT NULL, data, PRIMARY KEY (key, folded))");
            db.exec(QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId).toUtf8().constData());
            db.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion).toUtf8().constData());
        }
        version.reset();
        db.exec("COMMIT");
    } catch (...) {
        db.exec("ROLLBACK");
        throw;
    }
}

// The settings hold a proxy password: nobody but the user may read them.
void narrowToOwner(const QString &path)
{
    struct stat st
    {
    };
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(name.constData(), st.st_mode & 0700 & ~mode_t(0100));
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// Prepared once per connection; SQLite prepares them again by itself when
// another process changes the schema.
struct SettingsFile::Statements
{
    std::unique_ptr<SqliteStatement> keyExists, insertKey, readValue, upsert, valueNames, dataVersion;
};

// What this process has read or written, valid for as long as no other
// connection has committed to the file. SQLite's data version moves with
// every commit of another connection (and never with this connection's own),
// so one look at it before a read tells whether the copy is still the file.
struct SettingsFile::Cache
{
    qint64 dataVersion = -1;
    // The file's change counter when the data version was last looked at. A
    // commit of any connection moves it, so while it stands still the look
    // at the data version (a read transaction) is spared.
    std::optional<quint32> changeCounter;
    std::set<QString> keys; // folded paths known to exist
    QHash<QString, std::optional<SettingsFile::Value>> values;

    static QString valueKey(const QString &foldedKey, const QString &foldedName)
    {
        return foldedKey + QChar(0) + foldedName;
    }
};

// One connection to a settings file, shared by every store of this process
// that uses the file: the viewers make a store for each access, and the main
// window's store keeps the connection open for all of them.
struct SettingsFile::Connection
{
    explicit Connection(const QString &path) : db(path, SqliteDatabase::Mode::ReadWriteExisting) {}
    SqliteDatabase db;
    Statements statements; // after the connection: they go first
    Cache cache;
    bool schemaReady = false;
    pid_t process = ::getpid(); // a connection never crosses a fork
};

namespace {

std::map<QString, std::weak_ptr<SettingsFile::Connection>> &openConnections()
{
    static std::map<QString, std::weak_ptr<SettingsFile::Connection>> connections;
    return connections;
}

} // namespace

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

QString SettingsFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillfen/Glimmerscope/settings.sqlite");
}

SettingsFile::~SettingsFile() = default;

SqliteDatabase *SettingsFile::connect(bool forWriting) const
{
    if (m_connection && m_connection->process != ::getpid())
        m_connection.reset();
    if (!m_connection) {
        auto &shared = openConnections()[m_path];
        if (auto existing = shared.lock(); existing && existing->process == ::getpid()) {
            m_connection = std::move(existing);
        } else {
            if (!QFileInfo::exists(m_path)) {
                if (!forWriting)
                    return nullptr;
                const QString dir = QFileInfo(m_path).absolutePath();
                if (!QDir().mkpath(dir))
                    throw SqliteError(0, QStringLiteral("Cannot create the folder %1").arg(dir).toStdString());
                QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                // Created by hand so that the file (and SQLite's journal, which
                // copies its mode) is private to the user from the first byte on.
                const int fd = ::open(QFile::encodeName(m_path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
                if (fd >= 0)
                    ::close(fd);
            }
            narrowToOwner(m_path);
            auto connection = std::make_shared<Connection>(m_path);
            connection->db.exec("PRAGMA synchronous = FULL");
            shared = connection;
            m_connection = std::move(connection);
        }
    }
    if (forWriting && !m_connection->schemaReady) {
        createSchema(m_connection->db);
        m_connection->schemaReady = true;
    }
    return &m_connection->db;
}

SqliteStatement *SettingsFile::statement(std::unique_ptr<SqliteStatement> Statements::*which, const char *sql) const
{
    std::unique_ptr<SqliteStatement> &slot = m_connection->statements.*which;
    if (!slot) {
        try {
            slot = std::make_unique<SqliteStatement>(m_connection->db, sql);
        } catch (const SqliteError &error) {
            if (error.code() == SQLITE_ERROR) // no such table: a file no one has written to yet
                return nullptr;
            throw;
        }
    }
    return slot.get();
}

bool SettingsFile::keyExists(const QString &key) const
{
    if (!connect(false))
        return false;
    const QString foldedKey = folded(normalisedKey(key));
    Cache &cache = freshCache();
    if (cache.keys.count(foldedKey))
        return true;
    SqliteStatement *query = statement(&Statements::keyExists, "SELECT 1 FROM keys WHERE folded = ?1");
    if (!query)
        return false;
    const SqliteStatement::ResetOnExit done{*query};
    query->bind(1, foldedKey);
    const bool exists = query->step();
    if (exists)
        cache.keys.insert(foldedKey);
    return exists;
}

void SettingsFile::createKey(const QString &key)
{
    if (keyExists(key))
        return; // the usual case: no write transaction needed
    SqliteDatabase *db = connect(true);
    SqliteStatement *insert =
        statement(&Statements::insertKey, "INSERT OR IGNORE INTO keys (folded, path) VALUES (?1, ?2)");
    const QStringList parts = normalisedKey(key).split(u'\\', Qt::SkipEmptyParts);
    db->exec("BEGIN IMMEDIATE");
    try {
        QString path;
        for (const QString &part : parts) {
            path = path.isEmpty() ? part : path + u'\\' + part;
            const SqliteStatement::ResetOnExit done{*insert};
            insert->bind(1, folded(path));
            insert->bind(2, path);
            insert->step();
        }
        db->exec("COMMIT");
    } catch (...) {
        db->exec("ROLLBACK");
        throw;
    }
    // Our own commit leaves the data version as it was: the copy learns it here.
    QString path;
    for (const QString &part : parts) {
        path = path.isEmpty() ? part : path + u'\\' + part;
        m_connection->cache.keys.insert(folded(path));
    }
}

std::optional<SettingsFile::Value> SettingsFile::readValue(const QString &key, const QString &name) const
{
    if (!connect(false))
        return std::nullopt;
    const QString foldedKey = folded(normalisedKey(key)), foldedName = folded(name);
    const QString cacheKey = Cache::valueKey(foldedKey, foldedName);
    Cache &cache = freshCache();
    if (const auto known = cache.values.constFind(cacheKey); known != cache.values.constEnd())
        return *known;
    SqliteStatement *query =
        statement(&Statements::readValue, "SELECT type, data FROM entries WHERE key = ?1 AND folded = ?2");
    if (!query)
        return std::nullopt;
    const SqliteStatement::ResetOnExit done{*query};
    query->bind(1, foldedKey);
    query->bind(2, foldedName);
    std::optional<Value> value;
    if (query->step())
        value = Value{Type(query->integer(0)), query->value(1)};
    cache.values.insert(cacheKey, value);
    return value;
}

void SettingsFile::writeValue(const QString &key, const QString &name, const Value &value)
{
    connect(true);
    SqliteStatement *upsert =
        statement(&Statements::upsert, "INSERT INTO entries (key, folded, name, type, data) VALUES (?1, ?2, ?3, ?4, ?5)"
                                       " ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type,"
                                       " data = excluded.data");
    const QString foldedKey = folded(normalisedKey(key)), foldedName = folded(name);
    {
        const SqliteStatement::ResetOnExit done{*upsert};
        upsert->bind(1, foldedKey);
        upsert->bind(2, foldedName);
        upsert->bind(3, name);
        upsert->bind(4, qint64(value.type));
        if (value.type == Type::Flag)
            upsert->bind(5, qint64(value.data.toLongLong()));
        else
            upsert->bind(5, value.data.toString());
        upsert->step();
    }
    // As SQLite gives it back: a flag as a number, anything else as text.
    const QVariant stored =
        value.type == Type::Flag ? QVariant(qint64(value.data.toLongLong())) : QVariant(value.data.toString());
    m_connection->cache.values.insert(Cache::valueKey(foldedKey, foldedName), Value{value.type, stored});
}

SettingsFile::Cache &SettingsFile::freshCache() const
{
    Cache &cache = m_connection->cache;
    // Read before the data version: a commit between the two makes the next
    // look go to the data version again, never the other way round.
    const std::optional<quint32> counter = m_connection->db.fileChangeCounter();
    if (counter && counter == cache.changeCounter)
        return cache;
    SqliteStatement *query = statement(&Statements::dataVersion, "PRAGMA data_version");
    if (!query) {
        cache = Cache();
        return cache;
    }
    const SqliteStatement::ResetOnExit done{*query};
    query->step();
    const qint64 version = query->integer(0);
    if (version != cache.dataVersion) {
        cache = Cache();
        cache.dataVersion = version;
    }
    cache.changeCounter = counter;
    return cache;
}

QStringList SettingsFile::valueNames(const QString &key) const
{
    QStringList names;
    if (!connect(false))
        return names;
    SqliteStatement *query =
        statement(&Statements::valueNames, "SELECT name FROM entries WHERE key = ?1 ORDER BY rowid");
    if (!query)
        return names;
    const SqliteStatement::ResetOnExit done{*query};
    query->bind(1, folded(normalisedKey(key)));
    while (query->step())
        names << query->text(0);
    return names;
}

QString SettingsFile::recoverIfDamaged()
{
    m_connection.reset();
    openConnections().erase(m_path); // the file may be moved aside below
    const QByteArray name = QFile::encodeName(m_path);
    if (!QFileInfo::exists(m_path))
        return {};

    // A file the user may not read or write (another owner, a read-only
    // medium) is not damaged: it is reported and left alone. Reads then fail
    // as for any value that cannot be read.
    for (const int mode : {O_RDONLY, O_RDWR}) {
        const int fd = ::open(name.constData(), mode | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            return QStringLiteral("The settings file %1 cannot be %2: %3. Glimmerscope goes on without saving "
                                  "changed settings.")
                .arg(m_path, mode == O_RDONLY ? QStringLiteral("read") : QStringLiteral("written"), systemText(error));
        }
        ::close(fd);
    }
    narrowToOwner(m_path);

    QString problem;
    try {
        // The connection waits for another program's lock (see SqliteDatabase)
        // before it gives up.
        SqliteDatabase db(m_path, SqliteDatabase::Mode::ReadWriteExisting);
        SqliteStatement check(db, "PRAGMA quick_check");
        check.step();
        if (check.text(0) != QLatin1String("ok"))
            problem = check.text(0);
        check.reset();
        SqliteStatement id(db, "PRAGMA application_id");
        id.step();
        SqliteStatement version(db, "PRAGMA user_version");
        version.step();
        const bool empty = QFileInfo(m_path).size() == 0;
        if (problem.isEmpty() && !empty && (id.integer(0) != ApplicationId || version.integer(0) != SchemaVersion))
            problem = QStringLiteral("the file is not a Glimmerscope settings store");
    } catch (const SqliteError &error) {
        const QString text = QString::fromUtf8(error.what());
        switch (error.code()) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            problem = text;
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("The settings are in use by another program: %1 (%2). Glimmerscope starts "
                                  "without them; try again once the other program has finished.")
                .arg(m_path, text);
        default:
            return QStringLiteral("The settings file %1 cannot be used: %2.").arg(m_path, text);
        }
    }
    if (problem.isEmpty())
        return {};

    const QString aside =
        m_path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(m_path, aside))
        return QStringLiteral("The settings file %1 is damaged (%2) and could not be moved aside.")
            .arg(m_path, problem);
    QFile::rename(m_path + QStringLiteral("-journal"), aside + QStringLiteral("-journal"));
    return QStringLiteral("The settings file %1 was damaged (%2). It has been kept as %3 and "
                          "Glimmerscope starts with its default settings.")
        .arg(m_path, problem, aside);
}
