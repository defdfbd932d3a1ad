#pragma once

#include <QString>

// The camera wall's texts.
namespace WallTexts {

inline QString title(const QString &category)
{
    return QStringLiteral("Camera Wall - ") + category;
}
inline QString waiting()
{
    return QStringLiteral("waiting");
}
inline QString retryIn(const QString &duration)
{
    return QStringLiteral("retry in ") + duration;
}
// A retry's download runs.
inline QString downloading()
{
    return QStringLiteral("downloading");
}
// Refused (401, 403): tried again only when the wall opens again.
inline QString stopped()
{
    return QStringLiteral("stopped");
}
inline QString empty()
{
    return QStringLiteral("This category has no camlets.");
}

} // namespace WallTexts
