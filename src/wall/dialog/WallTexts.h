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
inline QString empty()
{
    return QStringLiteral("This category has no camlets.");
}

} // namespace WallTexts
