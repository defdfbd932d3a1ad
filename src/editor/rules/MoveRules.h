#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <optional>

// What the move dialog offers, which entry it shows for a row, what OK stores
// and which category view follows.
namespace MoveRules {

// The entries, in the order of Categories::All; Favorites is a flag, not a
// category, so it is not offered. "User cams" is this dialog's own spelling.
inline constexpr std::array<const char *, 6> Entries = {"World", "Animals", "People", "Space", "Weather", "User cams"};

// The entry that shows a stored category: the one of the view that lists the
// row (Categories::viewListing); -1 for none (such as "Favorites" or an
// empty category).
int entryForCategory(const QString &category);

// What OK stores: the chosen entry's text. With no entry chosen the row keeps
// its category; an empty one would hide the camlet from every category view.
QString categoryToStore(int entry, const QString &oldCategory);

// The category view to show after a move: the one that lists the stored
// text (Categories::viewListing), as a position in Categories::All; none for
// a text no view lists.
std::optional<std::size_t> selectionFor(const QString &stored);

} // namespace MoveRules
