#include "SettingsFile.h"

#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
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
        db.exec("COMMIT");
    } catch (...) {
        db.exec("ROLLBACK");
        throw;
    }
}

} // namespace

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

QString SettingsFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillfen/Glimmerscope/settings.sqlite");
}

SettingsFile::~SettingsFile() = default;

void SettingsFile::release()
{
    m_db.reset();
    m_schemaReady = false;
}

SqliteDatabase *SettingsFile::connect(bool forWriting) const
{
    if (m_db) {
        if (forWriting && !m_schemaReady) {
            createSchema(*m_db);
            m_schemaReady = true;
        }
        return m_db.get();
    }
    if (!QFileInfo::exists(m_path)) {
        if (!forWriting)
            return nullptr;
        const QString dir = QFileInfo(m_path).absolutePath();
        if (!QDir().mkpath(dir))
            throw SqliteError(0, QStringLiteral("Cannot create the folder %1").arg(dir).toStdString());
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Created by hand so that the file (and SQLite's journal, which copies
        // its mode) is private to the user from the first byte on.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    auto db = std::make_unique<SqliteDatabase>(m_path, SqliteDatabase::Mode::ReadWriteExisting);
    db->exec("PRAGMA synchronous = FULL");
    if (forWriting) {
        createSchema(*db);
        m_schemaReady = true;
    }
    m_db = std::move(db);
    return m_db.get();
}

bool SettingsFile::keyExists(const QString &key) const
{
    SqliteDatabase *db = connect(false);
    if (!db)
        return false;
    SqliteStatement query(*db, "SELECT 1 FROM keys WHERE folded = ?1");
    query.bind(1, folded(normalisedKey(key)));
    try {
        return query.step();
    } catch (const SqliteError &) {
        return false; // an empty file has no tables yet
    }
}

void SettingsFile::createKey(const QString &key)
{
    if (keyExists(key))
        return; // the usual case: no write transaction needed
    SqliteDatabase *db = connect(true);
    SqliteStatement insert(*db, "INSERT OR IGNORE INTO keys (folded, path) VALUES (?1, ?2)");
    const QStringList parts = normalisedKey(key).split(u'\\', Qt::SkipEmptyParts);
    db->exec("BEGIN IMMEDIATE");
    try {
        QString path;
        for (const QString &part : parts) {
            path = path.isEmpty() ? part : path + u'\\' + part;
            insert.reset();
            insert.bind(1, folded(path));
            insert.bind(2, path);
            insert.step();
        }
        db->exec("COMMIT");
    } catch (...) {
        db->exec("ROLLBACK");
        throw;
    }
}

std::optional<SettingsFile::Value> SettingsFile::readValue(const QString &key, const QString &name) const
{
    SqliteDatabase *db = connect(false);
    if (!db)
        return std::nullopt;
    std::unique_ptr<SqliteStatement> query;
    try {
        query = std::make_unique<SqliteStatement>(*db, "SELECT type, data FROM entries WHERE key = ?1 AND folded = ?2");
    } catch (const SqliteError &error) {
        if (error.code() == 1) // no such table: an empty, never written file
            return std::nullopt;
        throw;
    }
    query->bind(1, folded(normalisedKey(key)));
    query->bind(2, folded(name));
    if (!query->step())
        return std::nullopt;
    return Value{Type(query->integer(0)), query->value(1)};
}

void SettingsFile::writeValue(const QString &key, const QString &name, const Value &value)
{
    SqliteDatabase *db = connect(true);
    SqliteStatement upsert(*db, "INSERT INTO entries (key, folded, name, type, data) VALUES (?1, ?2, ?3, ?4, ?5)"
                                " ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.bind(1, folded(normalisedKey(key)));
    upsert.bind(2, folded(name));
    upsert.bind(3, name);
    upsert.bind(4, qint64(value.type));
    if (value.type == Type::Flag)
        upsert.bind(5, qint64(value.data.toLongLong()));
    else
        upsert.bind(5, value.data.toString());
    upsert.step();
}

QStringList SettingsFile::valueNames(const QString &key) const
{
    QStringList names;
    SqliteDatabase *db = connect(false);
    if (!db)
        return names;
    SqliteStatement query(*db, "SELECT name FROM entries WHERE key = ?1 ORDER BY rowid");
    query.bind(1, folded(normalisedKey(key)));
    while (query.step())
        names << query.text(0);
    return names;
}

QString SettingsFile::recoverIfDamaged()
{
    release();
    if (!QFileInfo::exists(m_path))
        return {};
    QString problem;
    try {
        SqliteDatabase db(m_path, SqliteDatabase::Mode::ReadWriteExisting);
        SqliteStatement check(db, "PRAGMA quick_check");
        check.step();
        if (check.text(0) != QLatin1String("ok"))
            problem = check.text(0);
        SqliteStatement id(db, "PRAGMA application_id");
        id.step();
        SqliteStatement version(db, "PRAGMA user_version");
        version.step();
        const bool empty = QFileInfo(m_path).size() == 0;
        if (problem.isEmpty() && !empty && (id.integer(0) != ApplicationId || version.integer(0) != SchemaVersion))
            problem = QStringLiteral("the file is not a Glimmerscope settings store");
    } catch (const SqliteError &error) {
        problem = QString::fromUtf8(error.what());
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
