#include "CheckWindowRules.h"

#include "CamletCount.h"
#include "Categories.h"
#include "CheckProgress.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace CheckWindowRules {

using CamletHealth::Status;

bool shown(Status status, const Filter &filter)
{
    if (!filter.failedOnly && !filter.unchangedOnly)
        return true;
    return (filter.failedOnly && !CamletHealth::deliveredPicture(status)) ||
           (filter.unchangedOnly && status == Status::Unchanged);
}

QString shownPattern(const Filter &filter)
{
    QStringList words;
    for (const Status status : CamletHealth::AllStatuses) {
        if (shown(status, filter))
            words << QRegularExpression::escape(CamletHealth::word(status));
    }
    return QStringLiteral("^(%1)$").arg(words.join(u'|'));
}

std::optional<qint64> leftMs(const Pace &pace)
{
    if (pace.answered <= 0)
        return std::nullopt;
    qint64 waiting = 0;
    qint64 rounds = 0;
    const auto roundsFor = [](qint64 camlets, int limit) { return (camlets + limit - 1) / std::max(1, limit); };
    for (const auto &[host, count] : pace.waitingPerHost) {
        waiting += count;
        rounds = std::max(rounds, roundsFor(count, pace.perHost));
    }
    if (waiting == 0)
        return std::nullopt;
    rounds = std::max(rounds, roundsFor(waiting, pace.parallel));
    const qint64 mean = std::max<qint64>(1, pace.answeredMs / pace.answered);
    const qint64 left = rounds * mean - pace.sinceLastAnswerMs;
    if (left <= 0)
        return std::nullopt;
    return left;
}

QString progress(int done, int total, qint64 elapsedMs, std::optional<qint64> left)
{
    QString line = QStringLiteral("%1 / %2, %3 so far").arg(done).arg(total).arg(CheckProgress::duration(elapsedMs));
    if (done <= 0 || done >= total)
        return line;
    // Rounded up, so the estimate never reads 0:00 while work remains.
    if (left)
        return line + QStringLiteral(", about %1 left").arg(CheckProgress::duration(*left + 999));
    return line + QStringLiteral(", waiting for slow servers");
}

QString summary(int camlets, qint64 elapsedMs, const std::map<Status, int> &counts)
{
    QStringList parts;
    for (const auto &[status, count] : counts) {
        if (count > 0)
            parts << QStringLiteral("%1 %2").arg(count).arg(CamletHealth::word(status));
    }
    return QStringLiteral("%1 checked in %2 s: %3")
        .arg(camletCount(camlets))
        .arg(double(elapsedMs) / 1000.0, 0, 'f', 1)
        .arg(parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", ")));
}

QString categoryCaption(const QString &stored)
{
    const std::optional<std::size_t> view = Categories::viewListing(stored);
    return view ? QLatin1String(Categories::All[*view].caption) : stored;
}

bool movedRowsLeave(const std::optional<QString> &checkedCategory, const QString &movedTo)
{
    if (!checkedCategory)
        return false;
    const Categories::Category *checked = Categories::byCaption(*checkedCategory);
    if (!checked || QLatin1String(checked->filterField) != QLatin1String("Category"))
        return false;
    return checked != Categories::byCaption(movedTo);
}

QString pictureSize(QSize size)
{
    if (size.isEmpty())
        return {};
    return QStringLiteral("%1 \u00d7 %2").arg(size.width()).arg(size.height());
}

} // namespace CheckWindowRules
