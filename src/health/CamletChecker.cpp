#include "CamletChecker.h"

#include "PictureFetchError.h"
#include "Registry.h"
#include "SettingsError.h"
#include "SettingsFile.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

struct CamletChecker::Job
{
    CamletHealth::Camlet camlet;
    QString host;
    std::unique_ptr<PictureFetch> fetch;
    QByteArray body;               // taken at the document end, until it is inspected
    CamletJudge::Observation seen; // while the body is inspected
    std::unique_ptr<QTimer> deadline;
    QElapsedTimer clock; // from the first request, pauses included
    bool timedOut = false;
    int tries = 0;
    int pauses = 0;
    qint64 waitedMs = 0; // in the queue, when that was all it ever did
};

CamletChecker::CamletChecker(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_scheduler(&DownloadScheduler::shared()),
      m_lane(m_scheduler->addLane(options.perHost, options.parallel)), m_decoder(new PictureDecodeWorker(this))
{
    if (m_options.settingsFile.isEmpty())
        m_options.settingsFile = SettingsFile::defaultPath();
    connect(m_decoder, &PictureDecodeWorker::decoded, this, &CamletChecker::onInspected);
}

CamletChecker::~CamletChecker()
{
    // The fetches end here; the places they held in the program's scheduler
    // go back with the lane.
    m_jobs.clear();
    if (m_scheduler)
        m_scheduler->removeLane(m_lane);
}

QString CamletChecker::settingsProblem(const QString &settingsFile)
{
    const QString file = settingsFile.isEmpty() ? SettingsFile::defaultPath() : settingsFile;
    try {
        if (!QFileInfo::exists(file))
            Registry(file).writeDefaults();
        Registry registry(file);
        (void)registry.openKey(Settings::UseProxy.keyPath(), true).read(Settings::UseProxy);
    } catch (const SettingsError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

void CamletChecker::start(const std::vector<CamletHealth::Camlet> &camlets,
                          std::map<qint64, CamletHealth::Baseline> baselines)
{
    if (m_running)
        return;
    m_jobs.clear();
    m_inspecting.clear();
    m_baselines = std::move(baselines);
    m_proxy.reset();
    m_settingsError.clear();
    try {
        m_proxy = PictureFetch::readProxySettings(m_options.settingsFile);
    } catch (const SettingsError &e) {
        m_settingsError = QString::fromUtf8(e.what());
    }
    m_total = int(camlets.size());
    m_done = 0;
    m_waiting = 0;
    m_running = true;
    ++m_generation;
    m_clock.start();
    m_jobs.reserve(camlets.size());
    for (const auto &camlet : camlets) {
        auto job = std::make_unique<Job>();
        job->camlet = camlet;
        job->host = DownloadScheduler::hostOf(camlet.url);
        queue(job.get(), 0, m_options.wholeTimeoutMs);
        m_jobs.push_back(std::move(job));
    }
    if (camlets.empty())
        QMetaObject::invokeMethod(
            this, [this] { checkFinished(); }, Qt::QueuedConnection);
}

void CamletChecker::cancel()
{
    if (!m_running)
        return;
    ++m_generation; // pauses that end later find nothing to do
    m_scheduler->clearQueue(m_lane);
    for (auto &job : m_jobs) {
        if (job->fetch) {
            job->fetch.reset(); // cancels its transfer
            m_scheduler->release(job->host, m_lane);
        }
    }
    m_jobs.clear();
    m_inspecting.clear(); // pictures still on the decoding thread are dropped
    m_running = false;
    Q_EMIT finished(true);
}

void CamletChecker::queue(Job *job, int delayMs, int waitLimitMs)
{
    const auto enqueue = [this, job, waitLimitMs] {
        m_scheduler->enqueue({.host = job->host,
                              .lane = m_lane,
                              .start = [this, job] { begin(job); },
                              .waitLimitMs = waitLimitMs,
                              .expired = [this, job](qint64 waitedMs) { waitedTooLong(job, waitedMs); }});
    };
    if (delayMs <= 0) {
        enqueue();
        return;
    }
    ++m_waiting;
    const quint64 generation = m_generation;
    QTimer::singleShot(delayMs, this, [this, generation, enqueue] {
        if (generation != m_generation)
            return;
        --m_waiting;
        enqueue();
    });
}

// Other transfers kept the host's places longer than the whole request may
// take: the camlet ran out of time as surely as if its server had been slow,
// and trying again would only wait again.
void CamletChecker::waitedTooLong(Job *job, qint64 waitedMs)
{
    CamletJudge::Observation seen;
    seen.ranOutOfTime = true;
    seen.failureText = DownloadScheduler::waitedText(waitedMs);
    const CamletJudge::Verdict verdict = CamletJudge::judge(seen, std::nullopt, QDateTime::currentDateTimeUtc());
    job->waitedMs = waitedMs;
    report(job, verdict, seen);
}

void CamletChecker::begin(Job *job)
{
    if (!job->clock.isValid())
        job->clock.start();
    ++job->tries;
    job->timedOut = false;
    if (!m_proxy) {
        CamletJudge::Observation seen;
        seen.failureText = m_settingsError;
        m_scheduler->release(job->host, m_lane);
        report(job, {CamletHealth::Status::Unreachable, seen.failureText}, seen);
        return;
    }
    job->fetch = std::make_unique<PictureFetch>(nullptr, m_options.settingsFile);
    job->fetch->setProxySettings(*m_proxy);
    job->fetch->setConnectTimeout(m_options.connectTimeoutMs);
    job->fetch->setStallTimeout(m_options.stallTimeoutMs);
    connect(job->fetch.get(), &PictureFetch::documentEnd, this, [job] { job->body = job->fetch->body(); });
    connect(job->fetch.get(), &PictureFetch::finished, this,
            [this, job](bool success, const QString &failure) { onFetched(job, success, failure); });
    job->deadline = std::make_unique<QTimer>();
    job->deadline->setSingleShot(true);
    connect(job->deadline.get(), &QTimer::timeout, this, [job] {
        job->timedOut = true;
        job->fetch->abort();
    });
    try {
        job->fetch->start(job->camlet.url, QString()); // in memory: no file
    } catch (const PictureFetchError &e) {
        CamletJudge::Observation seen;
        seen.failureText = e.text();
        job->fetch.reset();
        m_scheduler->release(job->host, m_lane);
        report(job, {CamletHealth::Status::Unreachable, e.text()}, seen);
        return;
    }
    job->deadline->start(m_options.wholeTimeoutMs);
}

void CamletChecker::onFetched(Job *job, bool success, const QString &failureText)
{
    job->deadline.reset();
    PictureFetch &fetch = *job->fetch;
    CamletJudge::Observation seen;
    seen.fetched = success;
    seen.failure = fetch.failureKind();
    seen.ranOutOfTime = job->timedOut;
    seen.failureText = job->timedOut
                           ? QStringLiteral("No picture within %1 seconds").arg(m_options.wholeTimeoutMs / 1000.0)
                           : PictureFetch::statusTextFor(failureText);
    seen.statusCode = fetch.statusCode();
    seen.reason = fetch.reasonPhrase();
    const QByteArray retryAfter = fetch.retryAfter();
    // The fetch is deleted later: this runs inside its finished signal.
    job->fetch.release()->deleteLater();
    m_scheduler->release(job->host, m_lane);

    QByteArray body = std::exchange(job->body, QByteArray());
    if (success) {
        seen.bytes = body.size();
        if (!body.isEmpty()) {
            // The host's place is free already; the judging waits for the
            // decoding thread.
            job->seen = seen;
            m_inspecting[m_decoder->inspect(body)] = job;
            return;
        }
    }
    conclude(job, seen, retryAfter);
}

void CamletChecker::onInspected(const PictureDecodeWorker::DecodedPicture &picture)
{
    const auto found = m_inspecting.find(picture.ticket);
    if (found == m_inspecting.end())
        return; // of a check that was cancelled
    Job *job = found->second;
    m_inspecting.erase(found);
    CamletJudge::Observation seen = std::exchange(job->seen, {});
    seen.decoded = picture.picture.ok();
    seen.decodeError = picture.picture.error;
    seen.size = picture.picture.declaredSize;
    seen.hash = picture.sha256;
    conclude(job, seen, {});
}

void CamletChecker::conclude(Job *job, const CamletJudge::Observation &seen, const QByteArray &retryAfter)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (const auto pause = CamletJudge::pauseAskedMs(seen.statusCode, retryAfter, now);
        pause && !seen.fetched && *pause <= m_options.longestPauseMs && job->pauses < m_options.pausesPerCamlet) {
        ++job->pauses;
        m_scheduler->holdHost(job->host, int(*pause));
        queue(job, 0, int(*pause) + m_options.wholeTimeoutMs);
        return;
    }
    const auto baseline = m_baselines.find(job->camlet.id);
    const CamletJudge::Verdict verdict =
        CamletJudge::judge(seen, baseline == m_baselines.end() ? std::nullopt : std::optional(baseline->second), now);
    if (CamletJudge::worthRetrying(verdict.status) && job->tries < 2) {
        queue(job, m_options.retryPauseMs, m_options.wholeTimeoutMs);
        return;
    }
    report(job, verdict, seen);
}

void CamletChecker::report(Job *job, const CamletJudge::Verdict &verdict, const CamletJudge::Observation &seen)
{
    CamletHealth::Result result;
    result.camlet = job->camlet;
    result.status = verdict.status;
    result.detail = verdict.detail;
    result.elapsedMs = job->clock.isValid() ? job->clock.elapsed() : job->waitedMs;
    result.size = seen.size;
    result.bytes = seen.fetched ? seen.bytes : -1;
    result.hash = seen.hash;
    result.checkedAt = QDateTime::currentDateTimeUtc();
    ++m_done;
    const quint64 generation = m_generation;
    Q_EMIT resultReady(result);
    if (generation == m_generation)
        checkFinished();
}

void CamletChecker::checkFinished()
{
    if (!m_running || m_done < m_total)
        return;
    m_running = false;
    m_jobs.clear();
    Q_EMIT finished(false);
}
