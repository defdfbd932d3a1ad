#pragma once

#include "Categories.h"

#include <QString>
#include <cstddef>
#include <optional>

// What the main window's catalogue commands decide, apart from any window:
// whether a command goes ahead or asks first, what it stores, which category
// view shows afterwards and which row of it becomes current. A view is a
// position in the category vocabulary; -1 stands for none on show.
namespace CatalogCommandRules {

// The view of the Favorites button, the last of the vocabulary.
inline constexpr std::size_t FavoritesView = Categories::All.size() - 1;

enum class Confirmation { Refuse, Ask, Proceed };

// A command that may ask first: nothing to do without a current row,
// otherwise its confirmation flag in the settings decides whether it asks.
inline Confirmation confirmation(bool askFlag, bool hasCurrentRow)
{
    if (!hasCurrentRow)
        return Confirmation::Refuse;
    return askFlag ? Confirmation::Ask : Confirmation::Proceed;
}

enum class FavoritesChange { Add, Remove };

// The text the change stores in the row's Favorites field, its only field
// that changes.
inline QString favoritesFlag(FavoritesChange change)
{
    return change == FavoritesChange::Add ? QStringLiteral("True") : QStringLiteral("False");
}

// Adding shows the Favorites view, where the camlet now is; removing keeps
// the view on show (in the Favorites view the camlet leaves the list).
inline std::optional<std::size_t> viewAfter(FavoritesChange change)
{
    if (change == FavoritesChange::Add)
        return FavoritesView;
    return std::nullopt;
}

// The Category field a move from the check window stores: as the move dialog
// stores it, so that "User Cams" reads "User cams" there too.
inline QString storedCategoryForMove(const QString &caption)
{
    return caption == QLatin1String(Categories::UserCamsFromEditor) ? QString::fromLatin1(Categories::UserCamsFromMove)
                                                                    : caption;
}

// The view a camlet is shown in when another window asks for it, found by its
// stored category; one no view filters on is listed by the Favorites view only.
inline std::size_t viewShowing(const QString &storedCategory)
{
    return Categories::viewListing(storedCategory).value_or(FavoritesView);
}

// The view the settings remember from the last run. Remembered keys are
// compared with case: "world" or "Favorites" select none, and the whole
// catalogue is listed.
inline std::optional<std::size_t> rememberedView(const QString &key)
{
    for (std::size_t i = 0; i < Categories::All.size(); ++i) {
        if (key == QLatin1String(Categories::All[i].rememberedKey))
            return i;
    }
    return std::nullopt;
}

// What choosing a view does to the list's current row.
struct ViewChoice
{
    bool newView = false;
    // The current row stays current when it is still listed.
    bool keepCurrentRow = false;
    // The first row in list order becomes current once the new view is read.
    bool firstRowOnReload = false;
};

// A new view starts on its first row in list order (once the catalogue is
// open to read it); picking the view on show again leaves its current row
// where it was.
inline ViewChoice chooseView(int shownView, std::size_t chosen, bool catalogOpen)
{
    ViewChoice choice;
    choice.newView = shownView != int(chosen);
    choice.keepCurrentRow = !choice.newView;
    choice.firstRowOnReload = choice.newView && catalogOpen;
    return choice;
}

// The caption the check and export windows start on: the view on show's, or
// none for the whole catalogue.
inline QString captionOf(int shownView)
{
    if (shownView < 0 || std::size_t(shownView) >= Categories::All.size())
        return {};
    return QString::fromLatin1(Categories::All[std::size_t(shownView)].caption);
}

} // namespace CatalogCommandRules
