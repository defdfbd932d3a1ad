#pragma once

#include <array>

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

} // namespace Categories
