/*
 * Builds the Glimdeck benchmark table in a folder, making the folder and the table's schema first.
 * generate fills it with count rows through one prepared SQLite insert inside a single
 * BEGIN/COMMIT. Names and countries come from a generator seeded with 7, so each run produces the
 * same rows. create instead goes through CatalogTable, adding each camlet with insert,
 * setFieldValues and post, in the list's order.
 */
#include "BenchCatalog.h"

#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QDir>

namespace BenchCatalog {

namespace {
const QString Table = QStringLiteral("Glimdeck");
}

void generate(const QString &folder, int count, const NameMaker &name)
{
    QDir().mkpath(folder);
    CatalogSchema::create(folder, Table);
    SqliteDatabase db(CatalogSchema::tableFile(folder, Table), SqliteDatabase::Mode::ReadWriteExisting);
    // Seven categories, cycled by i % 7, so camlet 9 gets categories[2], "Space".
    const char *categories[] = {"World", "Animals", "People", "Space", "Weather", "User Cams", "User cams"};
    const char *countries[] = {"France", "Norway", "Brazil", "Japan", "Kenya", "Canada", "Peru", "Italy"};
    std::mt19937 random(7);
    db.exec("BEGIN");
    SqliteStatement insert(db, "INSERT INTO Glimdeck (Name, PictureURL, Description, \"Update\", Category, Continent,"
                               " Type, Favorites, Country, Bold, Color) VALUES (?1, ?2, ?3, 30, ?4, 'Europe', 'Street',"
                               " ?5, ?6, ?7, ?8)");
    for (int i = 0; i < count; ++i) {
        // The statement is reset before each row's bindings, so one prepared insert serves every
        // row.
        insert.reset();
        insert.bind(1, name(i, random));
        insert.bind(2, QStringLiteral("http://cams.example/%1.jpg").arg(i));
        insert.bind(3, QStringLiteral("A public webcam somewhere, number %1").arg(i));
        insert.bind(4, QString::fromLatin1(categories[i % 7]));
        // Camlet 0 meets every modulus below, so it is a favourite, bold and has colour 255.
        insert.bind(5, qint64(i % 13 == 0));
        insert.bind(6, QString::fromLatin1(countries[random() % 8]));
        insert.bind(7, qint64(i % 5 == 0));
        insert.bind(8, qint64(i % 11 == 0 ? 255 : 0));
        insert.step();
    }
    db.exec("COMMIT");
}

void create(const QString &folder, const QList<Camlet> &camlets)
{
    QDir().mkpath(folder);
    CatalogSchema::create(folder, Table);
    CatalogTable table;
    table.open(folder, Table);
    for (const Camlet &camlet : camlets) {
        table.insert();
        table.setFieldValues({camlet.name, camlet.pictureUrl, QString(), camlet.interval});
        table.post();
    }
}

} // namespace BenchCatalog
