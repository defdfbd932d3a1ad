#include "CamletChecker.h"

#include "JpegDecoder.h"
#include "PictureFetch.h"
#include "PictureFetchError.h"
#include "PrivateTempFolder.h"
#include "Registry.h"
#include "SettingsError.h"
#include "SettingsFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

struct CamletChecker::Job
{
    CamletHealth::Camlet camlet;
    QString host;
    QString file;
    std::unique_ptr<PictureFetch> fetch;
    std::unique_ptr<QTimer> deadline;
    QElapsedTimer clock; // from the first request, pauses included
    bool timedOut = false;
    int tries = 0;
    int pauses = 0;
};

CamletChecker::CamletChecker(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_scheduler(&DownloadScheduler::shared()),
      m_lane(m_scheduler->addLane(options.perHost, options.parallel))
{
    if (m_options.settingsFile.isEmpty())
        m_options.settingsFile = SettingsFile::defaultPath();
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
    m_baselines = std::move(baselines);
    m_folder = std::make_unique<QTemporaryDir>(PrivateTempFolder::subfolderTemplate(QStringLiteral("check")));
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
        job->file = m_folder->filePath(QString::number(m_jobs.size()) + QStringLiteral(".jpg"));
        queue(job.get(), 0);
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
    m_running = false;
    Q_EMIT finished(true);
}

void CamletChecker::queue(Job *job, int delayMs)
{
    if (delayMs <= 0) {
        m_scheduler->enqueue(
            job->host, [this, job] { begin(job); }, m_lane);
        return;
    }
    ++m_waiting;
    const quint64 generation = m_generation;
    QTimer::singleShot(delayMs, this, [this, job, generation] {
        if (generation != m_generation)
            return;
        --m_waiting;
        m_scheduler->enqueue(
            job->host, [this, job] { begin(job); }, m_lane);
    });
}

void CamletChecker::begin(Job *job)
{
    if (!job->clock.isValid())
        job->clock.start();
    ++job->tries;
    job->timedOut = false;
    job->fetch = std::make_unique<PictureFetch>(nullptr, m_options.settingsFile);
    job->fetch->setConnectTimeout(m_options.connectTimeoutMs);
    job->fetch->setStallTimeout(m_options.stallTimeoutMs);
    connect(job->fetch.get(), &PictureFetch::finished, this,
            [this, job](bool success, const QString &failure) { onFetched(job, success, failure); });
    job->deadline = std::make_unique<QTimer>();
    job->deadline->setSingleShot(true);
    connect(job->deadline.get(), &QTimer::timeout, this, [job] {
        job->timedOut = true;
        job->fetch->abort();
    });
    try {
        job->fetch->start(job->camlet.url, job->file);
    } catch (const PictureFetchError &e) {
        CamletJudge::Observation seen;
        seen.failureText = e.text();
        job->fetch.reset();
        m_scheduler->release(job->host, m_lane);
        report(job, {CamletHealth::Status::Unreachable, e.text()}, seen);
        return;
    } catch (const SettingsError &e) {
        CamletJudge::Observation seen;
        seen.failureText = QString::fromUtf8(e.what());
        job->fetch.reset();
        m_scheduler->release(job->host, m_lane);
        report(job, {CamletHealth::Status::Unreachable, seen.failureText}, seen);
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

    if (success) {
        QFile file(job->file);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray body = file.readAll();
            seen.bytes = body.size();
            if (!body.isEmpty()) {
                const JpegDecoder::Result decoded = JpegDecoder::decodeScaled(body, 8);
                seen.decoded = decoded.ok();
                seen.decodeError = decoded.error;
                seen.size = decoded.declaredSize;
                if (decoded.ok())
                    seen.hash = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
            }
        }
        file.close();
    }
    QFile::remove(job->file);
    // The fetch is deleted later: this runs inside its finished signal.
    job->fetch.release()->deleteLater();
    m_scheduler->release(job->host, m_lane);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (const auto pause = CamletJudge::pauseAskedMs(seen.statusCode, retryAfter, now);
        pause && !success && *pause <= m_options.longestPauseMs && job->pauses < m_options.pausesPerCamlet) {
        ++job->pauses;
        m_scheduler->holdHost(job->host, int(*pause));
        queue(job, 0);
        return;
    }
    const auto baseline = m_baselines.find(job->camlet.id);
    const CamletJudge::Verdict verdict =
        CamletJudge::judge(seen, baseline == m_baselines.end() ? std::nullopt : std::optional(baseline->second), now);
    if (CamletJudge::worthRetrying(verdict.status) && job->tries < 2) {
        queue(job, m_options.retryPauseMs);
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
    result.elapsedMs = job->clock.isValid() ? job->clock.elapsed() : 0;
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
    m_folder.reset();
    Q_EMIT finished(false);
}
