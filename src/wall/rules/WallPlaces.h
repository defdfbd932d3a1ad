#pragma once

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
    // The stored text with the category's place set (replacing an old one).
    static QString with(const QString &stored, const QString &category, const Place &place);
};
