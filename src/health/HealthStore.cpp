#include "HealthStore.h"

#include "CamletLogins.h"
#include "CatalogError.h"
#include "CatalogSchema.h"
#include "Categories.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QFileInfo>

namespace {

// The statements name the catalogue table, whose name is fixed. Earlier
// versions deleted a camlet's result in a trigger on the catalogue table; a
// program that dropped the results' table left that trigger failing every
// delete ("no such table"), so it goes, and the results of camlets that are
// gone are passed over when read and removed here. IDs are never reused
// (AUTOINCREMENT): a result can never be taken for another camlet's.
constexpr char OldTriggerSql[] = "DROP TRIGGER IF EXISTS \"CamletHealthGoesWithCamlet\"";
constexpr char CreateSql[] = "CREATE TABLE IF NOT EXISTS \"CamletHealth\" ("
                             "\"CamletID\" INTEGER PRIMARY KEY, \"Status\" TEXT NOT NULL, \"Detail\" TEXT,"
                             " \"CheckedAt\" INTEGER NOT NULL, \"LastOkAt\" INTEGER, \"Hash\" TEXT,"
                             " \"HashSince\" INTEGER, \"Bytes\" INTEGER, \"Width\" INTEGER, \"Height\" INTEGER,"
                             " \"Millis\" INTEGER);";
constexpr char GoneSql[] = "\"CamletID\" NOT IN (SELECT \"ID\" FROM \"Glimdeck\")";

// Whether a statement finds a row: looked at before a write, so an opening
// that has nothing to change takes no lock another connection might hold.
bool finds(SqliteDatabase &db, const QByteArray &sql)
{
    SqliteStatement q(db, sql.constData());
    return q.step();
}

// Whether the catalogue still holds the old trigger.
bool hasOldTrigger(SqliteDatabase &db)
{
    SqliteStatement q(db, "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'CamletHealthGoesWithCamlet'");
    return q.step();
}

template <typename Work> auto translated(Work &&work) -> decltype(work())
{
    try {
        return work();
    } catch (const SqliteError &e) {
        throw CatalogError(
            QStringLiteral("The catalogue's check results cannot be used: %1").arg(QString::fromUtf8(e.what())));
    }
}

QDateTime fromSecs(const SqliteStatement &q, int column)
{
    return q.isNull(column) ? QDateTime() : QDateTime::fromSecsSinceEpoch(q.integer(column));
}

} // namespace

HealthStore::HealthStore(const QString &catalogFolder, int busyWaitMs)
{
    const QString file = CatalogSchema::tableFile(catalogFolder, CatalogSchema::catalogTableName());
    m_file = file;
    if (!QFileInfo(file).isFile())
        throw CatalogError(QStringLiteral("The catalogue \"%1\" does not exist").arg(file));
    translated([&] {
        m_db = std::make_unique<SqliteDatabase>(file, SqliteDatabase::Mode::ReadWriteExisting);
        if (busyWaitMs >= 0)
            m_db->setBusyTimeout(busyWaitMs);
        if (hasOldTrigger(*m_db))
            m_db->exec(OldTriggerSql);
        m_db->exec(CreateSql);
        if (finds(*m_db, QByteArray("SELECT 1 FROM \"CamletHealth\" WHERE ") + GoneSql + " LIMIT 1"))
            m_db->exec((QByteArray("DELETE FROM \"CamletHealth\" WHERE ") + GoneSql).constData());
        return 0;
    });
}

HealthStore::HealthStore(const QString &catalogFolder, ReadOnly)
{
    const QString file = CatalogSchema::tableFile(catalogFolder, CatalogSchema::catalogTableName());
    m_file = file;
    translated([&] {
        m_db = std::make_unique<SqliteDatabase>(file, SqliteDatabase::Mode::ReadWriteExisting);
        return 0;
    });
}

std::map<qint64, HealthStore::Stored> HealthStore::resultsIn(const QString &catalogFolder)
{
    const HealthStore store(catalogFolder, ReadOnly{});
    // Read at every start: a catalogue whose old trigger outlived the
    // results' table can delete camlets again from then on.
    translated([&] {
        if (hasOldTrigger(*store.m_db))
            store.m_db->exec(OldTriggerSql);
        return 0;
    });
    const bool checked = translated([&] {
        SqliteStatement q(*store.m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'CamletHealth'");
        return q.step();
    });
    return checked ? store.results() : std::map<qint64, Stored>();
}

HealthStore::~HealthStore() = default;

std::vector<CamletHealth::Camlet> HealthStore::camlets(const std::optional<QString> &category) const
{
    QString where;
    QString value;
    if (category) {
        const Categories::Category *found = Categories::byCaption(*category);
        if (!found) {
            throw CatalogError(QStringLiteral("No category \"%1\"; the categories are %2")
                                   .arg(*category, Categories::captions().join(QStringLiteral(", "))));
        }
        // As the category buttons filter: a text field without regard to
        // case, the favourites by their flag.
        if (QLatin1String(found->filterField) == QLatin1String("Favorites")) {
            where = QStringLiteral(" WHERE \"Favorites\" <> 0");
        } else {
            where = QStringLiteral(" WHERE \"%1\" = ?1 COLLATE NOCASE").arg(QLatin1String(found->filterField));
            value = QLatin1String(found->filterValue);
        }
    }
    return translated([&] {
        SqliteStatement q(
            *m_db, QStringLiteral("SELECT \"ID\", \"Name\", \"PictureURL\", \"Category\" FROM \"%1\"%2 ORDER BY \"ID\"")
                       .arg(CatalogSchema::catalogTableName(), where));
        if (!value.isEmpty())
            q.bind(1, value);
        std::vector<CamletHealth::Camlet> list;
        const CamletLogins logins(m_file);
        while (q.step()) // the login's password from the keyring, as the viewer sends it
            list.push_back({q.integer(0), q.text(1), logins.requestAddress(q.integer(0), q.text(2)), q.text(3)});
        return list;
    });
}

std::map<qint64, CamletHealth::Baseline> HealthStore::baselines() const
{
    return translated([&] {
        SqliteStatement q(*m_db, "SELECT \"CamletID\", \"Hash\", \"HashSince\" FROM \"CamletHealth\""
                                 " WHERE \"Hash\" IS NOT NULL");
        std::map<qint64, CamletHealth::Baseline> map;
        while (q.step())
            map[q.integer(0)] = {q.text(1).toLatin1(), fromSecs(q, 2)};
        return map;
    });
}

std::map<qint64, HealthStore::Stored> HealthStore::results() const
{
    return translated([&] {
        SqliteStatement q(*m_db, "SELECT \"CamletID\", \"Status\", \"Detail\", \"CheckedAt\", \"LastOkAt\", \"Bytes\","
                                 " \"Width\", \"Height\", \"Millis\" FROM \"CamletHealth\""
                                 " WHERE \"CamletID\" IN (SELECT \"ID\" FROM \"Glimdeck\")");
        std::map<qint64, Stored> map;
        while (q.step()) {
            const auto status = CamletHealth::fromWord(q.text(1));
            if (!status)
                continue; // written by a later version: not shown rather than misread
            Stored s;
            s.status = *status;
            s.detail = q.text(2);
            s.checkedAt = fromSecs(q, 3);
            s.lastOkAt = fromSecs(q, 4);
            s.bytes = q.isNull(5) ? -1 : q.integer(5);
            if (!q.isNull(6) && !q.isNull(7))
                s.size = QSize(int(q.integer(6)), int(q.integer(7)));
            s.elapsedMs = q.integer(8);
            map[q.integer(0)] = s;
        }
        return map;
    });
}

bool HealthStore::hasResults() const
{
    return translated([&] {
        SqliteStatement q(*m_db, "SELECT 1 FROM \"CamletHealth\" LIMIT 1");
        return q.step();
    });
}

void HealthStore::save(const CamletHealth::Result &result)
{
    save(std::vector<CamletHealth::Result>{result});
}

void HealthStore::save(const std::vector<CamletHealth::Result> &results)
{
    if (results.empty())
        return;
    translated([&] {
        // A failure keeps the hash of the last picture and since when it was
        // seen, so a frozen camera is still found after a passing outage.
        SqliteStatement q(
            *m_db, "INSERT INTO \"CamletHealth\" (\"CamletID\", \"Status\", \"Detail\", \"CheckedAt\", \"LastOkAt\","
                   " \"Hash\", \"HashSince\", \"Bytes\", \"Width\", \"Height\", \"Millis\")"
                   " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?4, ?7, ?8, ?9, ?10)"
                   " ON CONFLICT(\"CamletID\") DO UPDATE SET \"Status\" = excluded.\"Status\","
                   " \"Detail\" = excluded.\"Detail\", \"CheckedAt\" = excluded.\"CheckedAt\","
                   " \"LastOkAt\" = COALESCE(excluded.\"LastOkAt\", \"LastOkAt\"),"
                   " \"HashSince\" = CASE WHEN excluded.\"Hash\" IS NULL THEN \"HashSince\""
                   " WHEN excluded.\"Hash\" = \"Hash\" THEN \"HashSince\" ELSE excluded.\"CheckedAt\" END,"
                   " \"Hash\" = COALESCE(excluded.\"Hash\", \"Hash\"), \"Bytes\" = excluded.\"Bytes\","
                   " \"Width\" = excluded.\"Width\", \"Height\" = excluded.\"Height\","
                   " \"Millis\" = excluded.\"Millis\"");
        // One commit for the lot: each commit waits for the disk twice.
        m_db->exec("BEGIN IMMEDIATE");
        try {
            for (const CamletHealth::Result &r : results) {
                const SqliteStatement::ResetOnExit done{q};
                const qint64 at = r.checkedAt.toSecsSinceEpoch();
                q.bind(1, r.camlet.id);
                q.bind(2, CamletHealth::word(r.status));
                q.bind(3, r.detail);
                q.bind(4, at);
                if (CamletHealth::deliveredPicture(r.status))
                    q.bind(5, at);
                else
                    q.bindNull(5);
                if (r.hash.isEmpty())
                    q.bindNull(6);
                else
                    q.bind(6, QString::fromLatin1(r.hash));
                if (r.bytes >= 0)
                    q.bind(7, r.bytes);
                else
                    q.bindNull(7);
                if (r.size.isValid()) {
                    q.bind(8, qint64(r.size.width()));
                    q.bind(9, qint64(r.size.height()));
                } else {
                    q.bindNull(8);
                    q.bindNull(9);
                }
                q.bind(10, r.elapsedMs);
                q.step();
            }
            m_db->exec("COMMIT");
        } catch (...) {
            try {
                m_db->exec("ROLLBACK");
            } catch (const SqliteError &) {
                // SQLite may have rolled back already (a full disk, I/O errors).
            }
            throw;
        }
        return 0;
    });
}
