#include "CatalogSchema.h"

#include "CamletRecord.h"
#include "CatalogError.h"
#include "SqliteDatabase.h"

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
