#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <optional>

// The search dialog's rules: how names are compared (in the capitals of
// CatalogSearch, as the catalogue's own search compares them), which rows a scope
// admits, which category view a result opens, how results sort and what the
// count line says.
namespace SearchRules {

// The scopes offered, in order; the first admits every row.
inline constexpr std::array<const char *, 8> ScopeEntries = {"All categories", "World",   "Animals",   "People",
                                                             "Space",          "Weather", "User Cams", "Favorites"};

// What a scope asks of a row: a Category equal to a text (letter case
// included) and/or the Favorites flag set.
struct Scope
{
    std::optional<QString> category;
    bool favoritesOnly = false;
};
Scope scopeFor(const QString &entry);

// One row tested as the search tests it; searchText is already in CatalogSearch::capitals().
bool isHit(const QString &searchText, const QString &name, const QString &category, bool favorites, const Scope &scope);

// The category view that a double-clicked result opens, as a position in
// Categories::All: the view that lists the row (Categories::viewListing);
// none for a text that names no view (such as "Favorites").
std::optional<std::size_t> selectionForResult(const QString &category);

// Orders result texts ascending with a-z and A-Z taken as equal; negative,
// zero or positive.
int compareTexts(const QString &a, const QString &b);

// The count line under the results.
QString countText(qsizetype found);

} // namespace SearchRules
