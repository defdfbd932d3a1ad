#include "CatalogMaker.h"

#include "CamletSourceFile.h"
#include "CatalogError.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

bool occupied(const QString &path)
{
    // A dangling link still names the user's table; never build over it.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString CatalogMaker::tableFile(const QString &dataFolder)
{
    return CatalogSchema::tableFile(dataFolder, tableName());
}

CatalogMaker::Outcome CatalogMaker::make(const CamletSourceFile &source, const QString &dataFolder,
                                         const BeforeRename &beforeRename)
{
    if (!source.isValid())
        throw CatalogError(QStringLiteral("The camlet source has errors; no table built"));
    const QString target = tableFile(dataFolder);
    if (occupied(target))
        return Outcome::Kept;
    if (!QDir().mkpath(dataFolder))
        throw CatalogError(QStringLiteral("Cannot create the folder '%1'").arg(dataFolder));

    // Built in a private folder beside the target so the rename stays on one
    // file system; the folder and whatever is left in it vanish on any failure.
    QTemporaryDir work(dataFolder + QStringLiteral("/.") + tableName() + QStringLiteral("-build-XXXXXX"));
    if (!work.isValid())
        throw CatalogError(
            QStringLiteral("Cannot create a work folder in '%1': %2").arg(dataFolder, work.errorString()));

    CatalogSchema::create(work.path(), tableName());
    {
        CatalogTable table;
        table.open(work.path(), tableName());
        for (const auto &row : source.rows()) {
            try {
                table.insert();
                table.setFieldValues(row.values);
                table.post();
            } catch (const CatalogError &error) {
                throw CatalogError(
                    QStringLiteral("Camlet on line %1: %2").arg(row.line).arg(QString::fromStdString(error.what())));
            }
        }
        table.close();
    }

    const QString built = CatalogSchema::tableFile(work.path(), tableName());
    if (beforeRename)
        beforeRename(built);

    // QFile::rename refuses to replace an existing file, so a table that
    // appeared meanwhile (a parallel build, the user) is kept as well.
    QFile file(built);
    if (!file.rename(target)) {
        if (occupied(target))
            return Outcome::Kept;
        throw CatalogError(QStringLiteral("Cannot move the new table to '%1': %2").arg(target, file.errorString()));
    }
    return Outcome::Created;
}
