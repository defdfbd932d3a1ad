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
    // The move dialog stores "User cams", the editor "User Cams"; the User
    // Cams view lists both, so a result of either spelling opens it.
    static constexpr std::array<std::pair<const char *, std::size_t>, 7> Table = {{
        {"World", 0},
        {"Animals", 1},
        {"People", 2},
        {"Weather", 4},
        {"Space", 3},
        {Categories::UserCamsFromMove, 5},
        {Categories::UserCamsFromEditor, 5},
    }};
    for (const auto &[text, selection] : Table) {
        if (category == QLatin1String(text))
            return selection;
    }
    return std::nullopt;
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
