#include "CamletFileCommand.h"
#include "CamletCount.h"

#include "CamletExchange.h"
#include "CamletForm.h"
#include "CamletLogins.h"
#include "CamletRecord.h"
#include "CatalogError.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "Categories.h"
#include "DisplayAddress.h"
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
                                     QTextStream &out, QTextStream &err, bool withPasswords)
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
    if (withPasswords)
        err << prefix() << QStringLiteral("warning: '%1' holds login passwords as plain text").arg(file) << Qt::endl;
    const CamletLogins logins(CatalogSchema::tableFile(places.catalogFolder, CatalogSchema::catalogTableName()));
    int leftOut = 0; // logins written without their password
    const Outcome<int> written = CamletExchange::writeFile(file, *format, [&](const auto &write) {
        table.readRows(scope, [&](const QVariantList &row) {
            QVariantList exported = row;
            if (!withPasswords) {
                leftOut += CamletLogins::withoutPassword(exported) ? 1 : 0;
            } else {
                // The keyring's password goes back into the address it was taken from.
                const QString stored = row.value(CamletRecord::PictureURL).toString();
                const QVariant id = table.lookup(QStringLiteral("PictureURL"), stored, QStringLiteral("ID"));
                exported[CamletRecord::PictureURL] = logins.requestAddress(id.toLongLong(), stored);
            }
            write(exported);
        });
    });
    if (!written) {
        err << prefix() << written.error() << Qt::endl;
        return Unusable;
    }
    out << QStringLiteral("%1: %2 written").arg(file, camletCount(written.value()));
    if (leftOut > 0)
        out << QStringLiteral("; passwords left out: %1 (give them again after importing)").arg(leftOut);
    out << Qt::endl;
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
    // A note or a refusal may quote a row's address: its password stays off the terminal.
    for (const ExchangeNote &note : read.notes) {
        err << prefix() << file
            << QStringLiteral(": line %1: %2").arg(note.line).arg(DisplayText::address(note.message)) << Qt::endl;
    }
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
    try {
        // A password found in an address goes to the keyring, where one runs.
        CamletLogins(CatalogSchema::tableFile(places.catalogFolder, CatalogSchema::catalogTableName()))
            .movePasswordsToKeyring(table, plan.newRows());
    } catch (const CatalogError &error) {
        err << prefix() << QString::fromUtf8(error.what()) << Qt::endl;
    }
    for (const ImportPlan::Row &row : plan.rows()) {
        for (const QString &note : row.notes)
            err << prefix() << file << QStringLiteral(": ") << DisplayText::address(note) << Qt::endl;
        if (row.verdict == ImportPlan::Verdict::Refused)
            err << prefix() << file << QStringLiteral(": refused: ") << DisplayText::address(row.reason) << Qt::endl;
    }
    const int refused = plan.count(ImportPlan::Verdict::Refused);
    out << QStringLiteral("%1: %2 imported, %3 already there, %4 refused")
               .arg(file, camletCount(plan.count(ImportPlan::Verdict::New)))
               .arg(plan.count(ImportPlan::Verdict::AlreadyThere))
               .arg(refused)
        << Qt::endl;
    return refused > 0 ? Refused : 0;
}
