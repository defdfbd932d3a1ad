#include "RefreshRules.h"

#include <cmath>
#include <limits>

qint32 RefreshRules::updateSeconds(qint64 stored)
{
    if (stored < 1 || stored > std::numeric_limits<qint32>::max())
        return DefaultSeconds;
    return qint32(stored);
}

std::optional<qint32> RefreshRules::updateSeconds(const QVariant &stored)
{
    if (stored.isNull())
        return DefaultSeconds;
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Float) {
        const double value = stored.toDouble();
        // Compared as a double before any conversion: a huge or non-finite
        // value has no integer to convert to.
        if (!std::isfinite(value) || value < 1.0 || value >= 2147483648.0)
            return DefaultSeconds;
        return updateSeconds(qint64(value));
    }
    if (stored.typeId() == QMetaType::QString && stored.toString().trimmed().isEmpty())
        return DefaultSeconds;
    bool ok = false;
    const qint64 value = stored.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return updateSeconds(value);
}

int RefreshRules::retryDelaySeconds(int failures, int maxSeconds)
{
    // 2^30 is the last power of two an int holds: no shift beyond it, and no
    // cap an int can name is passed by more than that.
    return qMin(1 << qBound(1, failures, 30), maxSeconds);
}

QString RefreshRules::duration(qint64 seconds)
{
    seconds = qMax<qint64>(seconds, 0);
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 60 * 60)
        return QStringLiteral("%1 min").arg(seconds / 60);
    if (seconds < 48 * 60 * 60)
        return QStringLiteral("%1 h").arg(seconds / (60 * 60));
    return QStringLiteral("%1 d").arg(seconds / (24 * 60 * 60));
}

QString RefreshRules::ageText(Picture picture, qint64 seconds)
{
    switch (picture) {
    case Picture::New:
        return QStringLiteral("new %1 ago").arg(duration(seconds));
    case Picture::Unchanged:
        return QStringLiteral("unchanged %1").arg(duration(seconds));
    case Picture::Stale:
        break;
    }
    return QStringLiteral("last picture %1 ago").arg(duration(seconds));
}

QString RefreshRules::briefAgeText(Picture picture, qint64 seconds)
{
    switch (picture) {
    case Picture::New:
        return QStringLiteral("new %1").arg(duration(seconds));
    case Picture::Unchanged:
        return QStringLiteral("same %1").arg(duration(seconds));
    case Picture::Stale:
        break;
    }
    return QStringLiteral("last %1").arg(duration(seconds));
}
