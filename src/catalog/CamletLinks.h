#pragma once

#include <QString>

// The addresses that the details panel's links hand to the desktop.
namespace CamletLinks {

// "http://" is put in front unless the address already starts with it (in any
// case) or with "https://", which is opened unchanged.
inline QString homepageAddress(const QString &homepage)
{
    if (homepage.left(7).compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0 ||
        homepage.left(8).compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0)
        return homepage;
    return QStringLiteral("http://") + homepage;
}

inline QString emailAddress(const QString &email)
{
    return QStringLiteral("mailto:") + email;
}

} // namespace CamletLinks
