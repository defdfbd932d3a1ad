#include "Categories.h"

#include "CatalogSearch.h"

namespace {

// SQLite's NOCASE folds only the ASCII letters; CatalogSearch::capitals folds
// exactly those, so a Unicode case rule (the long s of "ſpace", the Kelvin
// sign) can never name a view whose list does not show the row.
bool sameAsFilterCompares(const QString &text, const char *value)
{
    return CatalogSearch::capitals(text) == CatalogSearch::capitals(QString::fromLatin1(value));
}

} // namespace

std::optional<std::size_t> Categories::viewListing(const QString &storedCategory)
{
    for (std::size_t i = 0; i < All.size(); ++i) {
        if (QLatin1String(All[i].filterField) == QLatin1String("Category") &&
            sameAsFilterCompares(storedCategory, All[i].filterValue))
            return i;
    }
    return std::nullopt;
}

const Categories::Category *Categories::byCaption(const QString &caption)
{
    for (const Category &category : All) {
        if (sameAsFilterCompares(caption, category.caption))
            return &category;
    }
    return nullptr;
}

QStringList Categories::captions()
{
    QStringList names;
    for (const Category &category : All)
        names << QString::fromLatin1(category.caption);
    return names;
}
