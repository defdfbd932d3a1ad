#pragma once

#include <QString>

// A folder for the program's temporary files that only this user can enter:
// made fresh (mode 0700, never an existing path or link) inside the system's
// temporary folder at the first use of a run, and removed when the run ends.
// Its owner file names the owner (process id and start time) and is locked
// (flock) for as long as the run lasts, so that a later run can remove the
// folders of runs that were killed before they could. The lock is the proof:
// a process id means nothing to a copy in another PID namespace (a sandbox
// or container sharing /tmp), but a lock is seen by every process on the
// machine and goes when its holder dies.
class PrivateTempFolder final
{
public:
    // The folder's path without a trailing separator; empty when it could not
    // be made.
    static QString path();

    // A template for a QTemporaryDir of the run's own inside path()
    // ("<path>/<name>-XXXXXX"), for work that needs a folder of its own (a
    // wall's tiles, a check's bodies): it goes with the run's folder when a
    // killed run is swept. In the system's temporary folder only when path()
    // could not be made.
    static QString subfolderTemplate(const QString &name);

    // Removes the folders of this program in tempRoot (with the folders made
    // from subfolderTemplate inside them) that belong to this user
    // and whose owner file's lock can be taken (no run holds it) and whose
    // owner process no longer runs (a free lock beside a running owner is a
    // copy that does not lock, such as an older one); anything else (other users' folders,
    // links, folders without an owner file, locked ones, owners that run)
    // stays. Returns how many folders went.
    static int removeAbandoned(const QString &tempRoot);

    // The name of the owner file inside a folder, and its text for a process.
    static const char *ownerFileName();
    static QByteArray ownerText(qint64 pid);
};
