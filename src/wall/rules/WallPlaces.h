#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// The remembered places of the camera walls, one per category, kept in one
// setting as "Category:x,y,width,height,fullscreen" entries joined by "|".
// A damaged or foreign entry is ignored, never trusted.
class WallPlaces final
{
public:
    WallPlaces() = delete;

    struct Place
    {
        QRect geometry;
        bool fullScreen = false;
        bool operator==(const Place &) const = default;
    };

    static std::optional<Place> find(const QString &stored, const QString &category);
    // A stored place made to fit the screens (their available areas) as they
    // are now: on the screen it covers most, no larger than that screen and
    // moved inside it. Nothing when it is on none of them, so the wall takes
    // its first place instead. A place saved after that is the fitted one, so
    // a place too large for any screen never comes back.
    static std::optional<QRect> fitted(const QRect &place, const QList<QRect> &screens);

    // The stored text with the category's place set (replacing an old one).
    static QString with(const QString &stored, const QString &category, const Place &place);
};
