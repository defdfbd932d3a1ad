#pragma once

#include "Outcome.h"
#include "ProgramPlaces.h"

// The start-up's look at the disk: what the program's folder holds, and the
// user's catalogue made from the supplied one where there is none yet.
class ProgramSetup final
{
public:
    ProgramSetup() = delete;

    // The facts that decide the places, for the executable's folder and the
    // environment of this process.
    static ProgramPlaces::Facts factsFor(const QString &programFolder);

    // Copies the supplied catalogue into the user's catalogue folder when that
    // has no table yet (true: copied; false: one was there, left as it is).
    // An existing table, damaged or not, is never replaced, and an
    // interrupted copy leaves no half table under the table's name.
    static Outcome<bool> provideCatalog(const ProgramPlaces &places);
};
