#include "WallPlaces.h"

#include <QStringList>

#include <algorithm>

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

std::optional<QRect> WallPlaces::fitted(const QRect &place, const QList<QRect> &screens)
{
    const QRect *best = nullptr;
    qint64 bestArea = 0;
    for (const QRect &screen : screens) {
        const QRect common = screen.intersected(place);
        const qint64 area = qint64(common.width()) * common.height();
        if (!common.isEmpty() && area > bestArea) {
            best = &screen;
            bestArea = area;
        }
    }
    if (!best)
        return std::nullopt;
    const QSize size = place.size().boundedTo(best->size());
    const int x = std::clamp(place.x(), best->left(), best->left() + best->width() - size.width());
    const int y = std::clamp(place.y(), best->top(), best->top() + best->height() - size.height());
    return QRect(QPoint(x, y), size);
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
