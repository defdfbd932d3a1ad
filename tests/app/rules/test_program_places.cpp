/*
 * Checks how the program's folders are chosen from a few facts about where it runs. When the
 * catalogue beside the program is writable, every folder is the program folder. Otherwise the
 * supplied files come from a share folder beside the prefix, or from the program folder when there
 * is none. The user's files then go to an absolute XDG_DATA_HOME or to ~/.local/share, and the
 * supplied catalogue is named so it can be copied. In every case here, the help file sits under
 * the supplied folder.
 */
#include "ProgramPlaces.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the facts fed in, then the four folders expected back.
struct PlacesCase
{
    const char *what;
    const char *program;
    bool writableCatalog;
    bool installedShare;
    const char *xdgDataHome;
    const char *home;
    const char *supplied; // suppliedFolder
    const char *user;     // userFolder
    const char *catalog;  // catalogFolder
    const char *copyFrom; // suppliedCatalog
};

TEST(ProgramPlaces, aWritableCatalogueKeepsEverythingBesideTheProgramElseTheUserGetsXdgPlaces)
{
    // A writable catalogue wins even where a share folder and an XDG_DATA_HOME exist, and a
    // closing slash on the program folder is not doubled. An installed program in /usr/bin takes
    // its supplied files from /usr/share/glimmerscope/, the share folder beside its parent.
    const PlacesCase cases[] = {
        {"build folder", "/src/build/Glimmerscope", true, false, "", "/home/ann", "/src/build/Glimmerscope/",
         "/src/build/Glimmerscope/", "/src/build/Glimmerscope/Data", ""},
        {"portable copy inside a prefix that also has a share folder", "/opt/gs/bin/", true, true, "/x", "/home/ann",
         "/opt/gs/bin/", "/opt/gs/bin/", "/opt/gs/bin/Data", ""},
        {"installed, XDG_DATA_HOME unset", "/usr/bin", false, true, "", "/home/ann", "/usr/share/glimmerscope/",
         "/home/ann/.local/share/Glimmerscope/", "/home/ann/.local/share/Glimmerscope",
         "/usr/share/glimmerscope/Data/Glimdeck.sqlite"},
        {"installed, XDG_DATA_HOME set with a closing slash", "/usr/bin", false, true, "/data/ann/", "/home/ann",
         "/usr/share/glimmerscope/", "/data/ann/Glimmerscope/", "/data/ann/Glimmerscope",
         "/usr/share/glimmerscope/Data/Glimdeck.sqlite"},
        {"a relative XDG_DATA_HOME counts as unset", "/usr/bin", false, true, "data", "/home/ann",
         "/usr/share/glimmerscope/", "/home/ann/.local/share/Glimmerscope/", "/home/ann/.local/share/Glimmerscope",
         "/usr/share/glimmerscope/Data/Glimdeck.sqlite"},
        {"installed under a prefix with a blank", "/home/ann/My Apps/bin", false, true, "", "/home/ann",
         "/home/ann/My Apps/share/glimmerscope/", "/home/ann/.local/share/Glimmerscope/",
         "/home/ann/.local/share/Glimmerscope", "/home/ann/My Apps/share/glimmerscope/Data/Glimdeck.sqlite"},
        {"read-only program folder with its catalogue beside it", "/opt/Glimmerscope", false, false, "", "/root",
         "/opt/Glimmerscope/", "/root/.local/share/Glimmerscope/", "/root/.local/share/Glimmerscope",
         "/opt/Glimmerscope/Data/Glimdeck.sqlite"},
    };
    for (const PlacesCase &c : cases) {
        const ProgramPlaces::Facts facts{QString::fromUtf8(c.program), c.writableCatalog, c.installedShare,
                                         QString::fromUtf8(c.xdgDataHome), QString::fromUtf8(c.home)};
        const ProgramPlaces places = ProgramPlaces::from(facts);
        EXPECT_EQ(places.suppliedFolder, QString::fromUtf8(c.supplied)) << c.what;
        EXPECT_EQ(places.userFolder, QString::fromUtf8(c.user)) << c.what;
        EXPECT_EQ(places.catalogFolder, QString::fromUtf8(c.catalog)) << c.what;
        EXPECT_EQ(places.suppliedCatalog, QString::fromUtf8(c.copyFrom)) << c.what;
        EXPECT_EQ(places.helpFile(), QString::fromUtf8(c.supplied) + QStringLiteral("Help/Glimmerscope.hlp")) << c.what;
    }
}

} // namespace
