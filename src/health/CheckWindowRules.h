#pragma once

#include "CamletHealth.h"

#include <QSize>
#include <QString>

#include <map>
#include <optional>

// The rules of the "Check Camlets" window that need no window: which rows a
// filter keeps, how long the rest of a check will take, what its end says.
namespace CheckWindowRules {

// Which results the table shows: everything, or only the failures and/or
// only the unchanged pictures (a frozen camera still delivers a picture, so
// it is no failure).
struct Filter
{
    bool failedOnly = false;
    bool unchangedOnly = false;
};
bool shown(CamletHealth::Status status, const Filter &filter);
// A pattern that matches the words of the statuses the filter shows, whole.
QString shownPattern(const Filter &filter);

// Where a check stands, for the estimate of the time it still needs.
struct Pace
{
    std::map<QString, int> waitingPerHost; // camlets not yet answered, by host
    int perHost = 1;                       // the hosts' limits
    int parallel = 1;
    qint64 answeredMs = 0; // the time the answered camlets took, together
    int answered = 0;
    qint64 sinceLastAnswerMs = 0;
};
// The rest of the check takes as many rounds as the busiest host, or the
// limit of all, needs, each as long as an answer took on average; the
// clock runs down between answers. Nothing before the first answer, and
// nothing once the answers are later than that promised: a stalled server
// may hold a check for its whole time-out, and no number would be honest.
std::optional<qint64> leftMs(const Pace &pace);

// "12 / 40, 0:07 so far, about 0:16 left"; while the answers are late,
// "…, waiting for slow servers" in place of the estimate.
QString progress(int done, int total, qint64 elapsedMs, std::optional<qint64> leftMs);

// "40 camlets checked in 12.3 s: 30 ok, 10 unreachable", as the command
// line ends.
QString summary(int camlets, qint64 elapsedMs, const std::map<CamletHealth::Status, int> &counts);

// The category column: a stored category as its button names it ("User
// cams" is listed under "User Cams"); a text no button lists, as stored.
QString categoryCaption(const QString &stored);
// Whether rows moved to the category of this caption leave a table that
// lists the check of checkedCategory (a caption; none: the whole catalogue).
// Favorites lists by a flag that a move keeps.
bool movedRowsLeave(const std::optional<QString> &checkedCategory, const QString &movedTo);

// The picture column: nothing where no picture decoded (a body that is no
// JPEG has no size worth showing).
QString pictureSize(QSize size);

} // namespace CheckWindowRules
