#include "SearchRules.h"

#include "CatalogSearch.h"
#include "Categories.h"

SearchRules::Scope SearchRules::scopeFor(const QString &entry)
{
    if (entry == QLatin1String(ScopeEntries.front()))
        return {};
    if (entry == QLatin1String(ScopeEntries.back()))
        return {std::nullopt, true};
    return {entry, false};
}

bool SearchRules::isHit(const QString &searchText, const QString &name, const QString &category, bool favorites,
                        const Scope &scope)
{
    if (scope.category && category != *scope.category)
        return false;
    if (scope.favoritesOnly && !favorites)
        return false;
    return CatalogSearch::capitals(name).contains(searchText);
}

std::optional<std::size_t> SearchRules::selectionForResult(const QString &category)
{
    return Categories::viewListing(category);
}

int SearchRules::compareTexts(const QString &a, const QString &b)
{
    return CatalogSearch::capitals(a).compare(CatalogSearch::capitals(b), Qt::CaseSensitive);
}

QString SearchRules::countText(qsizetype found)
{
    if (found == 0)
        return QStringLiteral("No records found");
    return QStringLiteral("Found ") + QString::number(found) + QStringLiteral(" records");
}
