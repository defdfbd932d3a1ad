#pragma once

#include "DisplayText.h"

#include <QString>

// The questions the Delete and Favorites commands ask before they change the
// catalogue. The camlet's name stands in single quotes, a quote inside it
// doubled, so that the name's own end is never in doubt.
namespace CatalogQuestions {

inline QString quotedName(const QString &name)
{
    QString inner = DisplayText::forDisplay(name);
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

inline QString deleteQuestion(const QString &name)
{
    return QStringLiteral("Do you really want to delete ") + quotedName(name) + QStringLiteral(" Camlet?");
}

inline QString addToFavoritesQuestion(const QString &name)
{
    return QStringLiteral("Do you really want to add ") + quotedName(name) + QStringLiteral(" Camlet to Favorites?");
}

inline QString removeFromFavoritesQuestion(const QString &name)
{
    return QStringLiteral("Do you really want to remove ") + quotedName(name) +
           QStringLiteral(" Camlet from Favorites?");
}

} // namespace CatalogQuestions
