#include "MoveRules.h"

int MoveRules::entryForCategory(const QString &category)
{
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        if (category.compare(QLatin1String(Entries[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString MoveRules::categoryToStore(int entry, const QString &oldCategory)
{
    if (entry < 0 || entry >= int(Entries.size()))
        return oldCategory;
    return QString::fromLatin1(Entries[std::size_t(entry)]);
}

std::optional<std::size_t> MoveRules::selectionFor(const QString &stored)
{
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        if (stored == QLatin1String(Entries[i]))
            return i;
    }
    return std::nullopt;
}
