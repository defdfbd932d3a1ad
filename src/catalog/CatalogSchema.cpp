#include "CatalogSchema.h"

#include "CamletRecord.h"
#include "CatalogError.h"
#include "ListCollation.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QFileInfo>

QString CatalogSchema::tableFile(const QString &folder, const QString &table)
{
    return folder + u'/' + table + QStringLiteral(".sqlite");
}

QString CatalogSchema::columnList()
{
    QString list;
    for (const auto &field : CamletRecord::Fields) {
        if (!list.isEmpty())
            list += QStringLiteral(", ");
        list += u'"' + QLatin1String(field.name) + u'"';
    }
    return list;
}

void CatalogSchema::create(const QString &folder, const QString &table)
{
    const QString file = tableFile(folder, table);
    if (QFileInfo::exists(file))
        throw CatalogError(QStringLiteral("Table '%1' already exists").arg(file));
    // The table name is a fixed identifier of the program, never user text.
    QString columns;
    for (int i = 0; i < CamletRecord::ID; ++i) {
        const auto &field = CamletRecord::Fields[i];
        const char *type = field.type == CamletRecord::FieldType::Text ? "TEXT" : "INTEGER";
        columns += QStringLiteral("\"%1\" %2, ").arg(QLatin1String(field.name), QLatin1String(type));
    }
    columns += QStringLiteral("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT");
    SqliteDatabase db(file, SqliteDatabase::Mode::ReadWriteCreate);
    db.exec("BEGIN");
    db.exec(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table, columns).toUtf8().constData());
    db.exec(QStringLiteral("CREATE INDEX \"%1_Category\" ON \"%1\" (\"Category\" COLLATE NOCASE)")
                .arg(table)
                .toUtf8()
                .constData());
    db.exec(QStringLiteral("CREATE INDEX \"%1_Favorites\" ON \"%1\" (\"Favorites\")").arg(table).toUtf8().constData());
    db.exec(QStringLiteral("CREATE INDEX \"%1_Name\" ON \"%1\" (\"Name\")").arg(table).toUtf8().constData());
    db.exec("COMMIT");
}

std::unique_ptr<SqliteDatabase> CatalogSchema::open(const QString &folder, const QString &table,
                                                    const ListCollation &collation)
{
    if (!QFileInfo(folder).isDir())
        throw CatalogError(QStringLiteral("Cannot open table '%1': the folder '%2' does not exist").arg(table, folder));
    const QString file = tableFile(folder, table);
    if (!QFileInfo(file).isFile())
        throw CatalogError(QStringLiteral("Cannot open table '%1': the file '%2' does not exist").arg(table, file));
    try {
        auto opened = std::make_unique<SqliteDatabase>(file, SqliteDatabase::Mode::ReadWriteExisting);
        opened->exec("PRAGMA synchronous = FULL");
        collation.registerWith(opened->handle());
        // Proves that the file is a database holding the table with every
        // field the program uses; a file that is no database fails here.
        SqliteStatement probe(*opened, QStringLiteral("SELECT %1 FROM \"%2\" LIMIT 0").arg(columnList(), table));
        probe.step();
        return opened;
    } catch (const SqliteError &error) {
        throw CatalogError(QStringLiteral("Cannot open table '%1' in '%2': ").arg(table, file) +
                           QString::fromUtf8(error.what()));
    }
}

QString CatalogSchema::quickCheck(SqliteDatabase &db)
{
    SqliteStatement check(db, "PRAGMA quick_check");
    check.step();
    const QString verdict = check.text(0);
    check.reset();
    return verdict;
}
