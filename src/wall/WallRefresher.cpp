#include "WallRefresher.h"

#include "CamletJudge.h"
#include "DownloadScheduler.h"
#include "PictureDecodeWorker.h"
#include "PictureFetch.h"
#include "PrivateTempFolder.h"
#include "RefreshRules.h"

#include <QDateTime>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <limits>

WallRefresher::WallRefresher(DownloadScheduler *scheduler, int lane, const QString &settingsFile, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_lane(lane), m_settingsFile(settingsFile),
      m_decoder(new PictureDecodeWorker(this)), m_timer(new QTimer(this))
{
    m_clock.start();
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &WallRefresher::wake);
    connect(m_decoder, &PictureDecodeWorker::decoded, this, &WallRefresher::decoded);
}

void WallRefresher::decoded(const PictureDecodeWorker::DecodedPicture &outcome)
{
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        Tile &tile = m_tiles[i];
        const int index = int(i);
        if (tile.redecode != 0 && tile.redecode == outcome.ticket) {
            tile.redecode = 0;
            if (outcome.ok())
                tile.picture = outcome.picture.image;
            Q_EMIT tileChanged(index);
            wake(); // a download held back meanwhile may be due
            return;
        }
        if (tile.inFlight && tile.ticket == outcome.ticket) {
            if (outcome.ok()) {
                tile.picture = outcome.picture.image;
                QFile::remove(shownFileOf(index));
                QFile::rename(fileOf(index), shownFileOf(index));
            } else {
                QFile::remove(fileOf(index));
            }
            finish(index, outcome.ok(), outcome.ok() ? QString() : outcome.readError + outcome.picture.error);
            return;
        }
    }
}

void WallRefresher::setTileSize(QSize pictureSize)
{
    m_cover = pictureSize;
    if (!m_folder)
        return;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        Tile &tile = m_tiles[i];
        // A download on its way is decoded at the new size anyway.
        if (tile.picture.isNull() || tile.inFlight || tile.redecode != 0)
            continue;
        const QSize fitted = tile.picture.size().scaled(pictureSize, Qt::KeepAspectRatio);
        if (fitted.width() > tile.picture.width() || fitted.height() > tile.picture.height())
            tile.redecode = m_decoder->decodeCovering(shownFileOf(int(i)), PictureFetch::DefaultMaxBodyBytes, m_cover);
    }
}

WallRefresher::~WallRefresher()
{
    // Running downloads die with their fetches (children of this); their
    // places in the shared scheduler must not die with them, and work still
    // waiting leaves the queue the other walls share.
    if (!m_scheduler)
        return;
    for (const Tile &tile : m_tiles) {
        if (tile.queued != 0)
            m_scheduler->cancel(tile.queued);
        if (tile.holdsPlace)
            m_scheduler->release(tile.host, m_lane);
    }
}

int WallRefresher::addTile(const QString &url, const QVariant &storedUpdate)
{
    Tile tile;
    tile.url = url;
    tile.host = DownloadScheduler::hostOf(url);
    tile.intervalSeconds = RefreshRules::updateSeconds(storedUpdate).value_or(RefreshRules::DefaultSeconds);
    m_tiles.push_back(std::move(tile));
    return int(m_tiles.size()) - 1;
}

void WallRefresher::start()
{
    if (m_running)
        return;
    m_running = true;
    m_folder = std::make_unique<QTemporaryDir>(PrivateTempFolder::subfolderTemplate(QStringLiteral("wall")));
    QTimer::singleShot(0, this, &WallRefresher::wake);
}

void WallRefresher::setTileVisible(int index, bool visible)
{
    Tile &tile = m_tiles.at(size_t(index));
    if (tile.visible == visible)
        return;
    tile.visible = visible;
    if (visible && m_running)
        wake();
}

void WallRefresher::setWallHidden(bool hidden)
{
    if (m_wallHidden == hidden)
        return;
    m_wallHidden = hidden;
    if (!hidden && m_running)
        wake();
}

qint64 WallRefresher::pictureAgeSeconds(int index) const
{
    const Tile &tile = m_tiles.at(size_t(index));
    return tile.pictureAtMs < 0 ? -1 : (m_clock.elapsed() - tile.pictureAtMs) / 1000;
}

int WallRefresher::waitLimitMs(qint32 intervalSeconds, int shortestMs)
{
    return int(std::clamp<qint64>(2 * qint64(intervalSeconds) * 1000, shortestMs, std::numeric_limits<int>::max()));
}

// Starts every shown tile that is due and sleeps until the next one is.
void WallRefresher::wake()
{
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const Tile &tile = m_tiles[i];
        // Not while its kept picture is read again: the download would write over it.
        if (!tile.inFlight && tile.redecode == 0 && shown(tile) && tile.due.hasExpired())
            queue(int(i));
    }
    rearm();
}

void WallRefresher::rearm()
{
    qint64 next = -1;
    for (const Tile &tile : m_tiles) {
        // Hidden tiles need no timer: showing one wakes the wall.
        if (tile.inFlight || !shown(tile) || tile.due.isForever())
            continue;
        const qint64 left = tile.due.remainingTime();
        if (next < 0 || left < next)
            next = left;
    }
    if (next < 0 || !m_running)
        m_timer->stop();
    else
        m_timer->start(int(qMin<qint64>(next, 24 * 3600 * 1000)));
}

void WallRefresher::queue(int index)
{
    Tile &tile = m_tiles[size_t(index)];
    tile.inFlight = true;
    if (!m_scheduler)
        return;
    QPointer<WallRefresher> self(this);
    QPointer<DownloadScheduler> scheduler = m_scheduler;
    const QString host = tile.host;
    const int lane = m_lane;
    tile.queued = m_scheduler->enqueue({.host = host,
                                        .lane = lane,
                                        .start =
                                            [self, scheduler, host, lane, index] {
                                                if (!self) {
                                                    if (scheduler)
                                                        scheduler->release(host, lane);
                                                    return;
                                                }
                                                self->m_tiles[size_t(index)].queued = 0;
                                                self->begin(index);
                                            },
                                        .waitLimitMs = waitLimitMs(tile.intervalSeconds, m_shortestWaitMs),
                                        .expired =
                                            [self, index](qint64 waitedMs) {
                                                if (!self)
                                                    return;
                                                self->m_tiles[size_t(index)].queued = 0;
                                                self->finish(index, false, DownloadScheduler::waitedText(waitedMs));
                                            }});
}

void WallRefresher::begin(int index)
{
    Tile &tile = m_tiles[size_t(index)];
    if (!shown(tile)) {
        // Hidden while it waited for a place: it starts when shown again.
        tile.inFlight = false;
        m_scheduler->release(tile.host, m_lane);
        return;
    }
    tile.holdsPlace = true;
    ++m_begun;
    auto *fetch = new PictureFetch(this, m_settingsFile);
    connect(fetch, &PictureFetch::finished, this, [this, fetch, index](bool success, const QString &failureText) {
        fetch->deleteLater();
        Tile &ended = m_tiles[size_t(index)];
        ended.holdsPlace = false;
        if (m_scheduler)
            m_scheduler->release(ended.host, m_lane);
        if (!success) {
            finish(index, false, PictureFetch::statusTextFor(failureText), fetch->statusCode(), fetch->retryAfter());
            return;
        }
        ended.ticket = m_decoder->decodeCovering(fileOf(index), PictureFetch::DefaultMaxBodyBytes, m_cover);
    });
    // The same bound as for the wait: no server keeps a place of the walls longer.
    fetch->setTransferLimit(waitLimitMs(tile.intervalSeconds, m_shortestWaitMs));
    try {
        fetch->start(tile.url, fileOf(index));
    } catch (const std::exception &error) {
        fetch->deleteLater();
        tile.holdsPlace = false;
        m_scheduler->release(tile.host, m_lane);
        finish(index, false, QString::fromLocal8Bit(error.what()));
    }
}

void WallRefresher::finish(int index, bool success, const QString &failureText, int statusCode,
                           const QByteArray &retryAfter)
{
    Tile &tile = m_tiles[size_t(index)];
    tile.inFlight = false;
    if (success) {
        tile.failures = 0;
        tile.failureText.clear();
        tile.pictureAtMs = m_clock.elapsed();
        tile.due.setRemainingTime(qint64(tile.intervalSeconds) * 1000);
    } else {
        ++tile.failures;
        tile.failureText = failureText.isEmpty() ? QStringLiteral("Download failed") : failureText;
        qint64 waitMs = qint64(RefreshRules::retryDelaySeconds(tile.failures, WallMaxRetrySeconds)) * 1000;
        const auto asked = CamletJudge::pauseAskedMs(statusCode, retryAfter, QDateTime::currentDateTimeUtc());
        if (asked && m_scheduler) {
            m_scheduler->holdHost(tile.host, int(qMin<qint64>(*asked, std::numeric_limits<int>::max())));
            waitMs = qMax(waitMs, *asked);
        }
        tile.stopped = statusCode == 401 || statusCode == 403;
        if (tile.stopped)
            tile.due = QDeadlineTimer(QDeadlineTimer::Forever);
        else
            tile.due.setRemainingTime(waitMs);
    }
    Q_EMIT tileChanged(index);
    rearm();
}

QString WallRefresher::fileOf(int index) const
{
    return m_folder->filePath(QStringLiteral("tile-%1.jpg").arg(index));
}

QString WallRefresher::shownFileOf(int index) const
{
    return m_folder->filePath(QStringLiteral("tile-%1-shown.jpg").arg(index));
}
