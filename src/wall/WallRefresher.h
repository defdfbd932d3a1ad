#pragma once

#include "PictureDecodeWorker.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class DownloadScheduler;
class QTemporaryDir;
class QTimer;

// Keeps the pictures of a camera wall's tiles fresh. Each tile downloads its
// camlet's picture again once its interval has run out, counted from the end
// of its last download, as a viewer does; after failures it waits 2, 4, 8 ...
// up to 60 seconds. Downloads go through a scheduler shared by all walls, so
// the walls together keep to its limits per host and in all; a tile never has
// two requests in flight. A hidden tile (its wall minimised, or scrolled out
// of view) starts nothing; one that came due meanwhile starts as soon as it
// is shown again. A tile that cannot get a place on its host for a long
// while (viewers' transfers hold them) fails as a download would, and tries
// again after its back-off; so does a download that has not ended within
// the same limit (a server that trickles, or streams no picture), so no
// server holds a place of the walls for longer. A host that answers 429 or
// 503 with Retry-After is left alone as long as it asks, as the check does;
// a 401 or 403 is never tried again (a wrong password stays wrong), as a
// viewer stops on one. Pictures are decoded on the decoding thread only as large
// as the tile needs; a tile keeps that one picture and, on disk, its bytes.
class WallRefresher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallRefresher)

public:
    static constexpr int WallMaxRetrySeconds = 60;
    static constexpr int PerHost = 2;
    static constexpr int Total = 8;
    // The shortest time a tile waits for a place on its host.
    static constexpr int ShortestWaitMs = 60'000;

    // The downloads queue in the scheduler's lane, which all walls share (it
    // bounds the walls' transfers in all and per host). A scheduler that goes
    // first takes the places of running downloads with it.
    WallRefresher(DownloadScheduler *scheduler, int lane, const QString &settingsFile, QObject *parent = nullptr);
    ~WallRefresher() override;

    // A tile for a picture address refreshed as a viewer of it would be: the
    // Update field as the catalogue stores it, read by RefreshRules (a value
    // that is no number at all gives the default); returns its index.
    int addTile(const QString &url, const QVariant &storedUpdate);
    int tileCount() const { return int(m_tiles.size()); }

    // Starts the first downloads of the tiles that are shown.
    void start();
    void setTileVisible(int tile, bool visible);
    // The whole wall minimised or covered: as if every tile were hidden.
    void setWallHidden(bool hidden);
    bool isWallHidden() const { return m_wallHidden; }
    // The picture size a tile shows; later pictures are decoded to cover it.
    // A picture that would be shown larger than it was decoded (F11, a
    // resize) is decoded again at once from the bytes its tile keeps, not at
    // its next download.
    void setTileSize(QSize pictureSize);

    struct Tile
    {
        QString url;
        QString host;
        qint32 intervalSeconds = 0;
        QImage picture;          // the last good picture, scaled down to cover the tile
        QString failureText;     // the last try's failure; empty after a good one
        int failures = 0;        // failures in a row
        qint64 pictureAtMs = -1; // when the picture arrived, on the monotonic clock
        QDeadlineTimer due;      // the next try
        bool visible = true;
        bool inFlight = false;   // queued, downloading or decoding
        bool stopped = false;    // refused (401, 403): no more tries
        bool holdsPlace = false; // downloading: holds a place of the scheduler
        quint64 ticket = 0;      // of its picture at the decoding thread
        quint64 redecode = 0;    // of its picture decoded again at a new size
        quint64 queued = 0;      // its work waiting in the scheduler, 0 when none
    };
    const Tile &tile(int index) const { return m_tiles.at(size_t(index)); }
    // The picture's age in seconds now; -1 before the first one.
    qint64 pictureAgeSeconds(int index) const;

    // How long a tile refreshed every intervalSeconds waits for its host's
    // place: twice its interval, or shortestMs when that is longer.
    static int waitLimitMs(qint32 intervalSeconds, int shortestMs = ShortestWaitMs);
    // For tests: a shorter floor than ShortestWaitMs, for the wait for a
    // place and for the whole transfer alike.
    void setShortestWaitMs(int ms) { m_shortestWaitMs = ms; }

    // Downloads begun since the start (for tests and the benchmark).
    int startedCount() const { return m_begun; }

Q_SIGNALS:
    // A tile's picture, failure or state changed.
    void tileChanged(int index);

private:
    void wake();
    void rearm();
    void queue(int index);
    void begin(int index);
    // statusCode and retryAfter: of the answer that failed, when one came.
    void finish(int index, bool success, const QString &failureText, int statusCode = 0,
                const QByteArray &retryAfter = {});
    bool shown(const Tile &tile) const { return tile.visible && !m_wallHidden; }
    QString fileOf(int index) const;
    // The bytes of the picture on show, kept for a decode at another size.
    QString shownFileOf(int index) const;
    void decoded(const PictureDecodeWorker::DecodedPicture &outcome);

    QPointer<DownloadScheduler> m_scheduler;
    int m_lane;
    QString m_settingsFile;
    PictureDecodeWorker *m_decoder;
    QTimer *m_timer;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::vector<Tile> m_tiles;
    QSize m_cover = QSize(320, 180);
    QElapsedTimer m_clock;
    bool m_running = false;
    bool m_wallHidden = false;
    int m_begun = 0;
    int m_shortestWaitMs = ShortestWaitMs;
};
