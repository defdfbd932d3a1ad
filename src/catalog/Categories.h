#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>

// The category vocabulary: what the buttons say, what rows store, what the
// main window filters on and what the settings remember between runs.
namespace Categories {

struct Category
{
    const char *caption;     // button caption
    const char *filterField; // field the view filters on
    const char *filterValue; // compared without regard to case
    const char *rememberedKey;
};

inline constexpr std::array<Category, 7> All = {{
    {"World", "Category", "World", "World"},
    {"Animals", "Category", "Animals", "Animals"},
    {"People", "Category", "People", "People"},
    {"Space", "Category", "Space", "Space"},
    {"Weather", "Category", "Weather", "Weather"},
    {"User Cams", "Category", "User Cams", "User"},
    {"Favorites", "Favorites", "True", "Favourite"},
}};

// What the add/edit dialog stores ("User Cams") and what the move dialog stores
// ("User cams"); both are listed in the User Cams view.
inline constexpr char UserCamsFromEditor[] = "User Cams";
inline constexpr char UserCamsFromMove[] = "User cams";

// The view (a position in All) that lists a row whose Category field holds
// this text: a view's filter value compared as the catalogue's filter
// compares it (SQLite's NOCASE, which takes only a-z and A-Z as equal).
// None for a text no view filters on (empty, "Favorites", "World "): such
// a row is listed by the Favorites view, if its flag is set, and by no other.
std::optional<std::size_t> viewListing(const QString &storedCategory);

// The category a caption names ("User Cams", "favorites"), letter case taken
// as the filter takes it; nullptr for none.
const Category *byCaption(const QString &caption);
// Every caption, in the buttons' order, for a message that lists them.
QStringList captions();

} // namespace Categories
