#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

// The timing of a viewer's refresh cycle apart from the window: the interval
// a catalogue value gives, the growing wait between tries after failures, and
// the text that tells how old the picture on display is.
class RefreshRules final
{
public:
    RefreshRules() = delete;

    // The interval of a camlet whose Update field holds no usable number.
    static constexpr qint32 DefaultSeconds = 15;
    // The longest wait of a viewer between two tries after failures.
    static constexpr int ViewerMaxRetrySeconds = 300;

    // The interval for a stored Update value: 1 up to the largest 32-bit
    // number as it is; 0, a negative number or one beyond 32 bits gives the
    // default, so no countdown arithmetic can overflow.
    static qint32 updateSeconds(qint64 stored);
    // The same for a value read from the catalogue as it is stored: a null
    // value counts as 0, a fraction is cut; a text that is no number at all
    // gives none.
    static std::optional<qint32> updateSeconds(const QVariant &stored);

    // The wait before the next try after this many failures in a row (1 for
    // the first): 2, 4, 8 ... seconds, at most maxSeconds (a viewer's
    // ViewerMaxRetrySeconds, a wall tile's WallRefresher::WallMaxRetrySeconds).
    static int retryDelaySeconds(int failures, int maxSeconds);

    // What the picture on display is.
    enum class Picture { New, Unchanged, Stale };
    // The picture's age for the status line: "new 12 s ago" (since it
    // arrived), "unchanged 14 min" (since its bytes last changed), "last
    // picture 20 min ago" (since the last picture, when a later try failed).
    static QString ageText(Picture picture, qint64 seconds);
    // The same in fewer letters, for a status line with little room: "new
    // 12 s", "same 14 min", "last 20 min".
    static QString briefAgeText(Picture picture, qint64 seconds);
    // "12 s", "14 min", "5 h", "3 d": whole units, cut, never negative.
    static QString duration(qint64 seconds);
};
