#pragma once

#include "CamletHealth.h"
#include "CamletJudge.h"
#include "DownloadScheduler.h"
#include "PictureDecodeWorker.h"
#include "PictureFetch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

// Checks many camlets at once: per camlet the very request a viewer sends
// (PictureFetch: headers, proxy, credentials, redirects, size cap), within the
// host and total limits of a DownloadScheduler. A failure is tried once more
// after a pause; a host that answers 429 or 503 with Retry-After gets that
// pause instead of a failure. No picture is kept and no file written: each
// body stays in memory until the decoding thread has decoded it at 1/8 of
// its size and hashed it, so a large body never holds up the window. The
// settings are read once per check. Results arrive as they come in; the
// caller keeps them.
class CamletChecker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CamletChecker)

public:
    struct Options
    {
        int perHost = DownloadScheduler::DefaultPerHost;
        int parallel = DownloadScheduler::DefaultTotal;
        int connectTimeoutMs = 15'000;
        int stallTimeoutMs = 30'000;
        int wholeTimeoutMs = 60'000;
        int retryPauseMs = 2'000;
        // A host that asks for a longer pause than this, or asks again and
        // again, is reported as failing instead of waited for.
        qint64 longestPauseMs = 120'000;
        int pausesPerCamlet = 3;
        QString settingsFile; // empty: the user's settings
    };

    explicit CamletChecker(const Options &options, QObject *parent = nullptr);
    ~CamletChecker() override;

    // Starts checking; baselines are what the last check kept (for frozen
    // pictures). Ignored while a check runs.
    void start(const std::vector<CamletHealth::Camlet> &camlets,
               std::map<qint64, CamletHealth::Baseline> baselines = {});
    // Stops at once: running requests are dropped, nothing more is reported
    // but finished().
    void cancel();
    bool isRunning() const { return m_running; }

    // Every request reads the proxy settings as a viewer's does: the text
    // that says why they cannot be read, empty when they can. A program that
    // was never started has none yet and gets the defaults a first start
    // writes.
    static QString settingsProblem(const QString &settingsFile);

    int total() const { return m_total; }
    int done() const { return m_done; }
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }

Q_SIGNALS:
    void resultReady(const CamletHealth::Result &result);
    void finished(bool cancelled);

private:
    struct Job;

    // The job waits at most waitLimitMs for its host's place (the whole
    // time-out unless the host asked for a pause first).
    void queue(Job *job, int delayMs, int waitLimitMs);
    void waitedTooLong(Job *job, qint64 waitedMs);
    void begin(Job *job);
    void onFetched(Job *job, bool success, const QString &failureText);
    void onInspected(const PictureDecodeWorker::DecodedPicture &picture);
    void conclude(Job *job, const CamletJudge::Observation &seen, const QByteArray &retryAfter);
    void report(Job *job, const CamletJudge::Verdict &verdict, const CamletJudge::Observation &seen);
    void checkFinished();

    Options m_options;
    // The program's scheduler, shared with viewers and walls; the check's
    // limits are those of its own lane.
    QPointer<DownloadScheduler> m_scheduler;
    int m_lane = DownloadScheduler::DefaultLane;
    // Read once at the start: the proxy, or the text that says why the
    // settings could not be read (every camlet fails with it then).
    std::optional<PictureFetch::ProxySettings> m_proxy;
    QString m_settingsError;
    PictureDecodeWorker *m_decoder;
    std::map<quint64, Job *> m_inspecting; // by the decoder's ticket
    std::map<qint64, CamletHealth::Baseline> m_baselines;
    std::vector<std::unique_ptr<Job>> m_jobs;
    QElapsedTimer m_clock;
    int m_total = 0;
    int m_done = 0;
    int m_waiting = 0; // jobs in a pause before they queue again
    bool m_running = false;
    quint64 m_generation = 0;
};
