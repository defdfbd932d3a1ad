#pragma once

#include "CamletHealth.h"
#include "PictureFetch.h"

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

#include <optional>

// The rules that turn what one request to a camlet brought back into its
// status and detail text, and decide what happens next: a second try, or a
// pause for a host that asked for one.
class CamletJudge final
{
public:
    CamletJudge() = delete;

    // A picture that keeps the same bytes for longer than this is frozen.
    static constexpr qint64 FrozenAfterSecs = 60 * 60;

    // What came back.
    struct Observation
    {
        bool fetched = false; // the whole body arrived
        PictureFetch::FailureKind failure = PictureFetch::FailureKind::None;
        QString failureText;
        bool ranOutOfTime = false; // the whole request took longer than allowed
        int statusCode = 0;
        QString reason;
        qint64 bytes = 0;
        bool decoded = false;
        QString decodeError;
        QSize size;
        QByteArray hash;
    };

    struct Verdict
    {
        CamletHealth::Status status;
        QString detail;
        bool operator==(const Verdict &) const = default;
    };

    static Verdict judge(const Observation &seen, const std::optional<CamletHealth::Baseline> &baseline,
                         const QDateTime &now);

    // Whether a result is worth a second try before it is reported.
    static bool worthRetrying(CamletHealth::Status status);

    // How long a host asked to be left alone (a 429 or 503 with Retry-After:
    // seconds or an HTTP date), at most LongestPauseAskedSeconds; nothing
    // when the answer asked for no pause.
    static std::optional<qint64> pauseAskedMs(int statusCode, const QByteArray &retryAfter, const QDateTime &now);
    // Longer than any check waits for a host: a pause asked beyond it counts
    // as this long.
    static constexpr qint64 LongestPauseAskedSeconds = 366 * 24 * 3600;
};
