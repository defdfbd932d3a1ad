#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// Keeps the autosave folder within the user's bounds of age and size. Only
// files whose names an autosave of this program gives (the camlet's name and
// the moment in one of the file-name masks) are ever counted or removed; the
// oldest go first. Other files in the folder, which the user may keep there
// for their own reasons, are never touched.
class AutosaveRetention final
{
public:
    AutosaveRetention() = delete;

    // 0 in either field: no bound of that kind.
    struct Limits
    {
        qint64 maxAgeDays = 0;
        qint64 maxBytes = 0;
        bool any() const { return maxAgeDays > 0 || maxBytes > 0; }
    };
    struct Entry
    {
        QString name;
        QDateTime modified;
        qint64 size = 0;
    };

    // From the stored texts (days, and megabytes of a million bytes): empty,
    // 0 or anything but decimal digits sets no bound; a huge number is taken
    // as the largest bound there is.
    static Limits limits(const QString &days, const QString &megabytes);

    // True for a name one of the file-name masks gives.
    static bool isOwnName(const QString &fileName);

    // The names to remove from these entries, oldest first: first every own
    // picture older than the age bound, then the oldest own pictures until
    // the rest fit the size bound. keep (the picture just saved) is never
    // removed, so a single picture larger than the bound stays.
    static QStringList toRemove(const std::vector<Entry> &entries, const QDateTime &now, const Limits &limits,
                                const QString &keep);

    // A picture the bounds would remove that could not be removed.
    struct Unremoved
    {
        QString name;
        QString text; // short, for the viewer's status line
    };
    // Applies the bounds to the regular files of directory. A picture that
    // cannot be removed (held by another user, made immutable) is passed
    // over and the pass goes on with the others; those are given back.
    static std::vector<Unremoved> apply(const QString &directory, const Limits &limits, const QString &keep);
};
