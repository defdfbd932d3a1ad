#include "AutosaveRetention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Far beyond any real folder, and small enough that no sum or product below
// can overflow.
constexpr qint64 MaxDays = 1'000'000;
constexpr qint64 MaxMegabytes = qint64(1) << 30;
constexpr qint64 BytesPerMegabyte = 1'000'000;

qint64 bound(const QString &text, qint64 ceiling)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return 0;
    // Beyond qint64 too: toLongLong fails, and a number that long is huge.
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::min(value, ceiling) : ceiling;
}

} // namespace

AutosaveRetention::Limits AutosaveRetention::limits(const QString &days, const QString &megabytes)
{
    return {bound(days, MaxDays), bound(megabytes, MaxMegabytes) * BytesPerMegabyte};
}

bool AutosaveRetention::isOwnName(const QString &fileName)
{
    // The date-first masks (three fields, "__", three time fields), the
    // day-first ones (four fields, a fifth for milliseconds) and the padded
    // one. A name may be empty: a camlet without a name gets "__7_9_3_8.jpg".
    static const QRegularExpression own(QStringLiteral("\\A(?:.*)__(?:"
                                                       "\\d{1,4}_\\d{1,4}_\\d{1,4}__\\d{1,2}_\\d{1,2}_\\d{1,2}"
                                                       "|\\d{1,2}_\\d{1,2}_\\d{1,2}_\\d{1,2}(?:_\\d{1,3})?"
                                                       "|\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}"
                                                       ")\\.jpg\\z"),
                                        QRegularExpression::DotMatchesEverythingOption);
    return own.match(fileName).hasMatch();
}

QStringList AutosaveRetention::toRemove(const std::vector<Entry> &entries, const QDateTime &now, const Limits &limits,
                                        const QString &keep)
{
    std::vector<const Entry *> own;
    for (const Entry &entry : entries) {
        if (entry.name != keep && isOwnName(entry.name))
            own.push_back(&entry);
    }
    // Oldest first; the name settles a tie, so the order never depends on
    // the order the folder lists its files in.
    std::sort(own.begin(), own.end(), [](const Entry *a, const Entry *b) {
        return a->modified != b->modified ? a->modified < b->modified : a->name < b->name;
    });

    QStringList removed;
    auto first = own.begin();
    if (limits.maxAgeDays > 0) {
        const QDateTime oldestKept = now.addDays(-limits.maxAgeDays);
        for (; first != own.end() && (*first)->modified < oldestKept; ++first)
            removed << (*first)->name;
    }
    if (limits.maxBytes > 0) {
        qint64 total = 0;
        for (const Entry &entry : entries) {
            if (entry.name == keep)
                total += std::max<qint64>(entry.size, 0);
        }
        for (auto it = first; it != own.end(); ++it)
            total += std::max<qint64>((*it)->size, 0);
        for (; first != own.end() && total > limits.maxBytes; ++first) {
            total -= std::max<qint64>((*first)->size, 0);
            removed << (*first)->name;
        }
    }
    return removed;
}

std::vector<AutosaveRetention::Unremoved> AutosaveRetention::apply(const QString &directory, const Limits &limits,
                                                                   const QString &keep)
{
    std::vector<Unremoved> unremoved;
    if (!limits.any())
        return unremoved;
    const QDir folder(directory);
    std::vector<Entry> entries;
    // Links are left alone: what they point at is not the folder's.
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort))
        entries.push_back({info.fileName(), info.lastModified(), info.size()});
    for (const QString &name : toRemove(entries, QDateTime::currentDateTime(), limits, keep)) {
        QFile file(folder.filePath(name));
        if (!file.remove() && file.exists())
            unremoved.push_back(
                {name,
                 QStringLiteral("Cannot remove the old picture %1: %2").arg(file.fileName(), file.errorString())});
    }
    return unremoved;
}
