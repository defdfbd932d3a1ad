// Export and import of 100,000 camlets in each exchange format, next to the
// bare SQLite select and insert of the same rows (the floor), measured in
// this run. Import counts reading, the plan (the preview's content) and the
// one transaction that stores the rows.
#include "BenchCatalog.h"
#include "BenchMeasure.h"
#include "CamletExchange.h"
#include "CamletRecord.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "ImportPlan.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using BenchMeasure::medianMs;
using BenchMeasure::rssKb;

constexpr int Camlets = 100000;

void report(const char *what, double ms, double floorMs, double goalMs)
{
    std::printf("%-30s %9.1f ms   floor %8.1f ms   ratio %5.1f   goal < %5.0f ms\n", what, ms, floorMs,
                floorMs > 0 ? ms / floorMs : 0.0, goalMs);
}

QString columns()
{
    QString list = CatalogSchema::columnList();
    list.chop(QStringLiteral(", \"ID\"").size());
    return list;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    BenchCatalog::generate(source, Camlets, [](int i, std::mt19937 &random) {
        return QStringLiteral("Camlet %1 %2").arg(random() % 100000).arg(i);
    });
    const QString sourceFile = CatalogSchema::tableFile(source, QStringLiteral("Glimdeck"));
    CatalogTable table;
    table.open(source, QStringLiteral("Glimdeck"));

    // The floor of an export: every row selected, nothing written.
    const double selectFloor = medianMs(3, [&] {
        SqliteDatabase db(sourceFile, SqliteDatabase::Mode::ReadWriteExisting);
        SqliteStatement q(db, QStringLiteral("SELECT %1 FROM Glimdeck ORDER BY ID").arg(columns()));
        while (q.step()) {
            for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
                q.value(i);
        }
    });
    // The floor of an import: the same rows inserted in one transaction.
    std::vector<QVariantList> rows;
    table.readRows(CatalogTable::RowScope::All, [&](const QVariantList &row) { rows.push_back(row); });
    int round = 0;
    const double insertFloor = medianMs(3, [&] {
        const QString folder = dir.filePath(QStringLiteral("floor%1").arg(round++));
        QDir().mkpath(folder);
        CatalogSchema::create(folder, QStringLiteral("Glimdeck"));
        SqliteDatabase db(CatalogSchema::tableFile(folder, QStringLiteral("Glimdeck")),
                          SqliteDatabase::Mode::ReadWriteExisting);
        QString placeholders;
        for (int i = 1; i <= CamletRecord::AssignableFieldCount; ++i)
            placeholders += (i > 1 ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(i);
        db.exec("BEGIN");
        SqliteStatement insert(db,
                               QStringLiteral("INSERT INTO Glimdeck (%1) VALUES (%2)").arg(columns(), placeholders));
        for (const QVariantList &row : rows) {
            for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
                insert.bind(i + 1, row[i]);
            insert.step();
            insert.reset();
        }
        db.exec("COMMIT");
    });
    rows.clear();
    rows.shrink_to_fit();
    std::printf("%d camlets; bare select %.1f ms, bare insert %.1f ms\n\n", Camlets, selectFloor, insertFloor);

    const QVariantList defaults = ExchangeRow::noValues();
    for (const CamletExchange::Format format :
         {CamletExchange::Format::Text, CamletExchange::Format::Csv, CamletExchange::Format::Addresses}) {
        const QString ext = CamletExchange::extension(format);
        const QString file = dir.filePath(QStringLiteral("camlets.") + ext);
        const double exportMs = medianMs(3, [&] {
            const Outcome<int> written = CamletExchange::writeFile(
                file, format, [&](const auto &write) { table.readRows(CatalogTable::RowScope::All, write); });
            if (!written || written.value() != Camlets)
                std::printf("export failed: %s\n", qPrintable(written.error()));
        });
        const long before = rssKb();
        long peak = before;
        const double importMs = medianMs(3, [&] {
            const QString folder = dir.filePath(QStringLiteral("import%1").arg(round++));
            QDir().mkpath(folder);
            CatalogSchema::create(folder, QStringLiteral("Glimdeck"));
            CatalogTable target;
            target.open(folder, QStringLiteral("Glimdeck"));
            ExchangeRead read = CamletExchange::readFile(file);
            const ImportPlan plan = ImportPlan::make(std::move(read.rows), target.pictureUrls(), defaults);
            peak = std::max(peak, rssKb());
            target.insertRows(plan.newRows());
            if (plan.count(ImportPlan::Verdict::New) != Camlets)
                std::printf("import stored %d rows\n", plan.count(ImportPlan::Verdict::New));
        });
        std::printf("%s: %.1f MB on disk, %ld MB more memory at the plan\n", qPrintable(ext),
                    double(QFileInfo(file).size()) / 1e6, (peak - before) / 1024);
        report(qPrintable(QStringLiteral("export .") + ext), exportMs, selectFloor, 2000);
        report(qPrintable(QStringLiteral("import .") + ext + QStringLiteral(" (with plan)")), importMs, insertFloor,
               5000);
    }
    return 0;
}
