#include "WallPlaces.h"

#include <QStringList>

namespace {

const QChar EntrySeparator = u'|';
const QChar NameSeparator = u':';

} // namespace

std::optional<WallPlaces::Place> WallPlaces::find(const QString &stored, const QString &category)
{
    for (const QString &entry : stored.split(EntrySeparator, Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.lastIndexOf(NameSeparator);
        if (colon < 0 || entry.left(colon) != category)
            continue;
        const QStringList numbers = entry.mid(colon + 1).split(u',');
        if (numbers.size() != 5)
            return std::nullopt;
        int values[5] = {};
        for (int i = 0; i < 5; ++i) {
            bool ok = false;
            values[i] = numbers[i].toInt(&ok);
            if (!ok)
                return std::nullopt;
        }
        // A window of no size, or one of absurd size, is no place to restore.
        if (values[2] < 1 || values[3] < 1 || values[2] > 100000 || values[3] > 100000 || qAbs(values[0]) > 100000 ||
            qAbs(values[1]) > 100000 || (values[4] != 0 && values[4] != 1))
            return std::nullopt;
        return Place{QRect(values[0], values[1], values[2], values[3]), values[4] == 1};
    }
    return std::nullopt;
}

QString WallPlaces::with(const QString &stored, const QString &category, const Place &place)
{
    QStringList entries;
    for (const QString &entry : stored.split(EntrySeparator, Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.lastIndexOf(NameSeparator);
        if (colon >= 0 && entry.left(colon) != category)
            entries << entry;
    }
    const QRect &g = place.geometry;
    entries << QStringLiteral("%1:%2,%3,%4,%5,%6")
                   .arg(category)
                   .arg(g.x())
                   .arg(g.y())
                   .arg(g.width())
                   .arg(g.height())
                   .arg(place.fullScreen ? 1 : 0);
    return entries.join(EntrySeparator);
}
