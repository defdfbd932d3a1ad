#pragma once

#include "CatalogSchema.h"

#include <QString>
#include <functional>

class CamletSourceFile;

// Turns the supplied camlets into the catalogue table "<Data>/Glimdeck.sqlite".
// The table belongs to the user once it exists: a later build or install never
// replaces it. It is built under a temporary name and only renamed into place
// when complete, so an interrupted build leaves either no table or a whole one.
class CatalogMaker final
{
public:
    enum class Outcome { Created, Kept };

    // Runs on the finished temporary file just before the rename; tests use it
    // to interrupt a build at the last moment.
    using BeforeRename = std::function<void(const QString &temporaryFile)>;

    static QString tableName() { return CatalogSchema::catalogTableName(); }
    static QString tableFile(const QString &dataFolder);

    // Throws CatalogError when the table cannot be built; the source must be valid.
    static Outcome make(const CamletSourceFile &source, const QString &dataFolder,
                        const BeforeRename &beforeRename = {});
};
