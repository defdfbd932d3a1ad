#include "CamletSourceFile.h"
#include "CatalogMaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <exception>

// make-catalog <camlet source> <Data folder>
// Builds the supplied catalogue table unless the Data folder already has one.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: make-catalog <camlet source> <Data folder>\n");
        return 2;
    }
    const QString sourcePath = args[1];
    const QString dataFolder = QDir::cleanPath(args[2]);

    // The source is checked even when the table exists, so mistakes in it
    // show up in every build and not only in a fresh one.
    const CamletSourceFile source = CamletSourceFile::read(sourcePath);
    if (!source.isValid()) {
        for (const auto &error : source.errors()) {
            const QString where = error.line > 0 ? QStringLiteral("%1:%2").arg(sourcePath).arg(error.line) : sourcePath;
            std::fprintf(stderr, "%s: error: %s\n", qPrintable(where), qPrintable(error.message));
        }
        return 1;
    }

    try {
        const QString table = CatalogMaker::tableFile(dataFolder);
        switch (CatalogMaker::make(source, dataFolder)) {
        case CatalogMaker::Outcome::Created:
            std::printf("make-catalog: created %s with %d camlets\n", qPrintable(table), int(source.rows().size()));
            break;
        case CatalogMaker::Outcome::Kept:
            std::printf("make-catalog: %s already exists; kept as it is\n", qPrintable(table));
            break;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "make-catalog: error: %s\n", error.what());
        return 1;
    }
    return 0;
}
