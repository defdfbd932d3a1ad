#pragma once

#include <QString>

// A folder for the program's temporary files that only this user can enter:
// made fresh (mode 0700, never an existing path or link) inside the system's
// temporary folder at the first use of a run, and removed when the run ends.
class PrivateTempFolder final
{
public:
    // The folder's path without a trailing separator; empty when it could not
    // be made.
    static QString path();
};
