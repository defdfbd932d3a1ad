#include "CamletFileCommand.h"
#include "CamletCount.h"

#include "CamletExchange.h"
#include "CamletForm.h"
#include "CatalogError.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "Categories.h"
#include "ImportPlan.h"
#include "ProgramSetup.h"

#include <QTextStream>

namespace {

constexpr int Refused = 1;
constexpr int Unusable = 2;

QString prefix()
{
    return QStringLiteral("glimmerscope: ");
}

// The user's catalogue, made from the supplied one at a first use as the
// window's start does.
bool openCatalog(const ProgramPlaces &places, CatalogTable &table, QTextStream &err)
{
    const Outcome<bool> provided = ProgramSetup::provideCatalog(places);
    if (!provided) {
        err << prefix() << provided.error() << Qt::endl;
        return false;
    }
    try {
        table.open(places.catalogFolder, CatalogSchema::catalogTableName());
    } catch (const CatalogError &error) {
        err << prefix() << QString::fromUtf8(error.what()) << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int CamletFileCommand::exportCamlets(const ProgramPlaces &places, const QString &file, const QString &category,
                                     QTextStream &out, QTextStream &err)
{
    const std::optional<CamletExchange::Format> format = CamletExchange::formatOf(file);
    if (!format) {
        err << prefix() << QStringLiteral("'%1': the name must end in .txt, .csv or .urls").arg(file) << Qt::endl;
        return Unusable;
    }
    CatalogTable table;
    if (!openCatalog(places, table, err))
        return Unusable;
    CatalogTable::RowScope scope = CatalogTable::RowScope::All;
    if (!category.isNull()) {
        const Categories::Category *found = Categories::byCaption(category);
        if (!found) {
            err << prefix()
                << QStringLiteral("no category '%1': one of %2")
                       .arg(category, Categories::captions().join(QStringLiteral(", ")))
                << Qt::endl;
            return Unusable;
        }
        // The same view as the main window's button gives.
        table.setFilterCaseInsensitive(true);
        table.setFilter(QString::fromLatin1(found->filterField), QString::fromLatin1(found->filterValue));
        table.setFiltered(true);
        scope = CatalogTable::RowScope::View;
    }
    const Outcome<int> written =
        CamletExchange::writeFile(file, *format, [&](const auto &write) { table.readRows(scope, write); });
    if (!written) {
        err << prefix() << written.error() << Qt::endl;
        return Unusable;
    }
    out << QStringLiteral("%1: %2 written").arg(file, camletCount(written.value())) << Qt::endl;
    return 0;
}

int CamletFileCommand::importCamlets(const ProgramPlaces &places, const QString &file, QTextStream &out,
                                     QTextStream &err)
{
    ExchangeRead read = CamletExchange::readFile(file);
    if (read.failed) {
        err << prefix() << file << QStringLiteral(": ") << read.failure.message << Qt::endl;
        return Unusable;
    }
    for (const ExchangeNote &note : read.notes)
        err << prefix() << file << QStringLiteral(": line %1: %2").arg(note.line).arg(note.message) << Qt::endl;
    CatalogTable table;
    if (!openCatalog(places, table, err))
        return Unusable;
    ImportPlan plan;
    try {
        // The rows move from the file to the plan to the table: a million of
        // them are never held twice.
        plan = ImportPlan::make(std::move(read.rows), table.pictureUrls(), CamletForm::toRow(CamletFormValues{}));
        table.insertRows(plan.takeNewRows());
    } catch (const CatalogError &error) {
        err << prefix() << QString::fromUtf8(error.what()) << QStringLiteral("; nothing imported") << Qt::endl;
        return Unusable;
    }
    for (const ImportPlan::Row &row : plan.rows()) {
        for (const QString &note : row.notes)
            err << prefix() << file << QStringLiteral(": ") << note << Qt::endl;
        if (row.verdict == ImportPlan::Verdict::Refused)
            err << prefix() << file << QStringLiteral(": refused: ") << row.reason << Qt::endl;
    }
    const int refused = plan.count(ImportPlan::Verdict::Refused);
    out << QStringLiteral("%1: %2 imported, %3 already there, %4 refused")
               .arg(file, camletCount(plan.count(ImportPlan::Verdict::New)))
               .arg(plan.count(ImportPlan::Verdict::AlreadyThere))
               .arg(refused)
        << Qt::endl;
    return refused > 0 ? Refused : 0;
}
