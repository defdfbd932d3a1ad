#pragma once

#include <QDir>
#include <QString>

// Where the program finds what it is supplied with and where the user's own
// files go. A program folder that holds a writable catalogue (the build
// folder, a portable copy) keeps everything beside the executable; an
// installed program reads its supplied files from ../share/glimmerscope and
// keeps the user's catalogue under the XDG data folder, copied there from the
// supplied one at the first start.
struct ProgramPlaces
{
    // What the start-up finds on the disk and in the environment.
    struct Facts
    {
        QString programFolder;        // the executable's folder
        bool writableCatalog = false; // Data/Glimdeck.sqlite there exists and can be written, with its folder
        bool installedShare = false;  // ../share/glimmerscope exists beside the executable's folder
        QString xdgDataHome;          // $XDG_DATA_HOME as set, possibly empty
        QString home;                 // $HOME
    };

    QString programFolder;   // the executable's folder, with a closing separator
    QString suppliedFolder;  // Help/ and the supplied Data/, with a closing separator
    QString userFolder;      // the folder for the user's files, with a closing separator
    QString catalogFolder;   // the folder of the user's catalogue table, without one
    QString suppliedCatalog; // the table copied into catalogFolder at the first start; empty: none

    QString helpFile() const { return suppliedFolder + QStringLiteral("Help/Glimmerscope.hlp"); }

    // Everything beside the executable, as in the build folder.
    static ProgramPlaces portable(const QString &programFolder)
    {
        const QString folder = withSeparator(programFolder);
        return {folder, folder, folder, folder + QStringLiteral("Data"), {}};
    }

    static ProgramPlaces from(const Facts &facts)
    {
        if (facts.writableCatalog)
            return portable(facts.programFolder);
        ProgramPlaces places;
        places.programFolder = withSeparator(facts.programFolder);
        places.suppliedFolder =
            facts.installedShare
                ? withSeparator(QDir::cleanPath(places.programFolder + QStringLiteral("../share/glimmerscope")))
                : places.programFolder;
        // The XDG base directory rules: an unset, empty or relative value
        // counts as not set.
        const QString dataHome = QDir::isAbsolutePath(facts.xdgDataHome)
                                     ? QDir::cleanPath(facts.xdgDataHome)
                                     : QDir::cleanPath(facts.home + QStringLiteral("/.local/share"));
        places.catalogFolder = dataHome + QStringLiteral("/Glimmerscope");
        places.userFolder = places.catalogFolder + u'/';
        places.suppliedCatalog = places.suppliedFolder + QStringLiteral("Data/Glimdeck.sqlite");
        return places;
    }

private:
    static QString withSeparator(const QString &folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }
};
