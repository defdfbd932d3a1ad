#pragma once

#include "CatalogSchema.h"
#include "CatalogTable.h"

#include <QDir>
#include <QVariantList>

// Builds a catalogue table "Glimdeck" in a folder from a few rows for a test.
struct FixtureCamlet
{
    QString name;
    QString category;
    bool favorites = false;
    QString country = QStringLiteral("France");
    bool bold = false, italic = false, underline = false;
    qint64 color = 0;
    QString homepage;
    QString email;
    QString description;
};

inline void makeCatalog(const QString &folder, const QList<FixtureCamlet> &camlets)
{
    QDir().mkpath(folder);
    CatalogSchema::create(folder, QStringLiteral("Glimdeck"));
    CatalogTable table;
    table.open(folder, QStringLiteral("Glimdeck"));
    for (const FixtureCamlet &c : camlets) {
        table.insert();
        table.setFieldValues({c.name, QStringLiteral("http://127.0.0.1/") + c.name + QStringLiteral(".jpg"),
                              c.description, 30, c.category, QStringLiteral("Europe"), QStringLiteral("Street"),
                              c.favorites, c.homepage, c.email, 0, c.country, QStringLiteral("Owner"), c.bold, c.italic,
                              c.underline, c.color});
        table.post();
    }
}
