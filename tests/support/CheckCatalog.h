#pragma once

#include "CatalogFixture.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QDir>
#include <QString>

#include <utility>
#include <vector>

// A catalogue whose camlets point at addresses a test chooses: a name, a
// category and a picture address per row, in ID order from 1.
inline void makeCheckCatalog(const QString &folder, const std::vector<std::pair<QString, QString>> &nameAndUrl,
                             const QString &category = QStringLiteral("World"))
{
    QList<FixtureCamlet> rows;
    for (const auto &[name, url] : nameAndUrl)
        rows.append(FixtureCamlet{name, category});
    makeCatalog(folder, rows);
    SqliteDatabase db(CatalogSchema::tableFile(folder, QStringLiteral("Glimdeck")),
                      SqliteDatabase::Mode::ReadWriteExisting);
    for (const auto &[name, url] : nameAndUrl) {
        SqliteStatement q(db, "UPDATE \"Glimdeck\" SET \"PictureURL\" = ?1 WHERE \"Name\" = ?2");
        q.bind(1, url);
        q.bind(2, name);
        q.step();
    }
}
