#include "MoveRules.h"

#include "Categories.h"

int MoveRules::entryForCategory(const QString &category)
{
    // The entries stand in the order of the views, so the entry of a row is
    // the view that lists it.
    const std::optional<std::size_t> view = Categories::viewListing(category);
    return view && *view < Entries.size() ? int(*view) : -1;
}

QString MoveRules::categoryToStore(int entry, const QString &oldCategory)
{
    if (entry < 0 || entry >= int(Entries.size()))
        return oldCategory;
    return QString::fromLatin1(Entries[std::size_t(entry)]);
}

std::optional<std::size_t> MoveRules::selectionFor(const QString &stored)
{
    return Categories::viewListing(stored);
}
