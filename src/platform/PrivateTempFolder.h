#pragma once

#include <QString>

// A folder for the program's temporary files that only this user can enter:
// made fresh (mode 0700, never an existing path or link) inside the system's
// temporary folder at the first use of a run, and removed when the run ends.
// It names its owner (process id and start time) in a file, so that a later
// run can remove the folders of runs that were killed before they could.
class PrivateTempFolder final
{
public:
    // The folder's path without a trailing separator; empty when it could not
    // be made.
    static QString path();

    // Removes the folders of this program in tempRoot that belong to this user
    // and name an owner process that no longer runs; anything else (other
    // users' folders, links, folders without an owner file, running owners)
    // stays. Returns how many folders went.
    static int removeAbandoned(const QString &tempRoot);

    // The name of the owner file inside a folder, and its text for a process.
    static const char *ownerFileName();
    static QByteArray ownerText(qint64 pid);
};
