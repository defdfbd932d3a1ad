/*
 * Decides when OK may store a camlet and when leaving the picture address brings the duplicate
 * warning.
 */
#include "AddRules.h"

namespace AddRules {

bool canStore(const QString &pictureUrl, const QString &name, const QString &category)
{
    return !pictureUrl.isEmpty() && !name.isEmpty() && !category.isEmpty();
}

bool warnsOfDuplicate(const UrlExit &exit)
{
    if (!exit.inCatalogue || (exit.editing && exit.url == exit.loadedUrl))
        return false;
    return exit.url != exit.warnedUrl;
}

} // namespace AddRules
