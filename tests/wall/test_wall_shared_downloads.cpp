// Viewers, walls and the check share one scheduler: a viewer's transfer
// counts toward its host's limit and is never held back by the others.
#include "CamletChecker.h"
#include "DownloadScheduler.h"
#include "JpegEncoder.h"
#include "PictureDecodeWorker.h"
#include "StreamReply.h"
#include "ViewerTest.h"
#include "WallRefresher.h"

#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <optional>

namespace {

class SharedDownloadsTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        ASSERT_TRUE(pictures.listenOnLoopbackHosts());
        pictures.setReply(TestHttpServer::Reply::picture(picture()));
    }
    void TearDown() override
    {
        ViewerTest::TearDown();
        PictureDecodeWorker::waitForIdle(5000);
    }

    static QByteArray picture()
    {
        return JpegEncoder::encode(64, 48, {}, [](int x, int y, JSAMPLE *p) {
            p[0] = JSAMPLE(x);
            p[1] = JSAMPLE(y);
            p[2] = 90;
        });
    }

    QPointer<TfrView> openViewerOn(const QString &url)
    {
        return openViewer({QStringLiteral("Harbour"), url, QString(), 60, QStringLiteral("World"),
                           QStringLiteral("Europe"), QString(), false, QString(), QString(), 0});
    }

    std::unique_ptr<CamletChecker> checker(const std::vector<CamletHealth::Camlet> &camlets,
                                           int wholeTimeoutMs = 60'000)
    {
        CamletChecker::Options options;
        options.settingsFile = settings;
        options.wholeTimeoutMs = wholeTimeoutMs;
        auto check = std::make_unique<CamletChecker>(options);
        check->start(camlets);
        return check;
    }

    // Every 127.0.0.x a host of its own.
    TestHttpServer pictures;
};

TEST_F(SharedDownloadsTest, aViewersTransferLeavesTheWallAndTheCheckOneMorePlaceOnItsHost)
{
    pictures.setAnswerDelay(100);
    pictures.setAnswerDelay("/viewer.jpg", 2500);
    QPointer<TfrView> viewer = openViewerOn(pictures.urlOn(1, QStringLiteral("/viewer.jpg")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.requestTimes("/viewer.jpg").size() == 1; }, 10000));

    DownloadScheduler &scheduler = DownloadScheduler::shared();
    const int walls = scheduler.addLane(WallRefresher::PerHost, WallRefresher::Total);
    WallRefresher wall(&scheduler, walls, settings);
    for (int i = 0; i < 3; ++i)
        wall.addTile(pictures.urlOn(1, QStringLiteral("/tile%1.jpg").arg(i)), 60);
    wall.start();
    std::vector<CamletHealth::Camlet> camlets;
    for (int i = 0; i < 3; ++i)
        camlets.push_back(
            {i + 1, QStringLiteral("Cam %1").arg(i), pictures.urlOn(1, QStringLiteral("/check%1.jpg").arg(i))});
    const auto check = checker(camlets);

    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.answerTimes("/viewer.jpg").size() == 1; }, 10000));
    const qint64 viewerEnd = pictures.answerTimes("/viewer.jpg").first();
    // The others took their turns one by one beside the viewer's transfer.
    int servedBeside = 0;
    for (const auto &[path, times] : pictures.answerTimesPerPath())
        servedBeside += int(std::count_if(times.begin(), times.end(), [&](qint64 t) { return t < viewerEnd; }));
    EXPECT_GE(servedBeside, 6);
    EXPECT_EQ(pictures.peakPerHost().at(QStringLiteral("127.0.0.1")), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !check->isRunning(); }, 10000));
    for (int i = 0; i < wall.tileCount(); ++i)
        EXPECT_FALSE(wall.tile(i).picture.isNull()) << i;
    scheduler.removeLane(walls);
}

TEST_F(SharedDownloadsTest, aViewerStartsAtOnceWhenTheWallsFillItsHost)
{
    pictures.setAnswerDelay(3000);
    pictures.setAnswerDelay("/viewer.jpg", 0);
    DownloadScheduler &scheduler = DownloadScheduler::shared();
    const int walls = scheduler.addLane(WallRefresher::PerHost, WallRefresher::Total);
    WallRefresher wall(&scheduler, walls, settings);
    for (int i = 0; i < 3; ++i)
        wall.addTile(pictures.urlOn(2, QStringLiteral("/tile%1.jpg").arg(i)), 60);
    wall.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.requestCount() == 2; }, 10000));

    const qint64 openedAt = pictures.now();
    QPointer<TfrView> viewer = openViewerOn(pictures.urlOn(2, QStringLiteral("/viewer.jpg")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.requestTimes("/viewer.jpg").size() == 1; }, 10000));
    // It came while both wall transfers were still open on its host.
    EXPECT_EQ(pictures.openOnArrival("/viewer.jpg"), 2);
    EXPECT_LT(pictures.requestTimes("/viewer.jpg").first() - openedAt, 2000);
    EXPECT_EQ(pictures.requestCount(), 3);
    scheduler.removeLane(walls);
}

// A stream is one transfer that lasts as long as the viewer is open: each
// counts toward its host as long as it runs, yet two of them never starve the
// host's queued work. A check of a camlet there ends within its time-out, and
// a wall tile refreshed every second waits at most its interval plus one
// transfer's time (here the check's, answered after 300 ms) for each picture.
TEST_F(SharedDownloadsTest, twoStreamingViewersCountTowardTheirHostButLeaveItToTheCheckAndTheWall)
{
    TestHttpServer::Reply stream;
    stream.then(StreamReply::head() + StreamReply::part(picture(), true));
    stream.closeAtEnd = false;
    const QByteArray still = picture();
    pictures.setScript([&](const QByteArray &request) {
        return TestHttpServer::pathOf(request).startsWith("/stream") ? stream : TestHttpServer::Reply::picture(still);
    });
    pictures.setAnswerDelay("/check.jpg", 300);
    const QString host = QStringLiteral("127.0.0.5");
    QPointer<TfrView> first = openViewerOn(pictures.urlOn(5, QStringLiteral("/stream1.cgi")));
    QPointer<TfrView> second = openViewerOn(pictures.urlOn(5, QStringLiteral("/stream2.cgi")));
    DownloadScheduler &scheduler = DownloadScheduler::shared();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return pictures.answerTimes("/stream1.cgi").size() == 1 && pictures.answerTimes("/stream2.cgi").size() == 1;
        },
        10000));
    // Their first pictures came; the streams still count, one each.
    EXPECT_EQ(scheduler.runningOn(host), 2);

    const int walls = scheduler.addLane(WallRefresher::PerHost, WallRefresher::Total);
    WallRefresher wall(&scheduler, walls, settings);
    wall.addTile(pictures.urlOn(5, QStringLiteral("/tile.jpg")), 1);
    wall.start();
    QElapsedTimer clock;
    clock.start();
    const auto check = checker({{1, QStringLiteral("Cam"), pictures.urlOn(5, QStringLiteral("/check.jpg"))}}, 3000);
    std::optional<CamletHealth::Result> result;
    QObject::connect(check.get(), &CamletChecker::resultReady, [&](const CamletHealth::Result &r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !check->isRunning(); }, 10000));
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, CamletHealth::Status::Ok) << result->detail.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.answerTimes("/tile.jpg").size() >= 5; }, 20000));
    EXPECT_TRUE(wall.tile(0).failureText.isEmpty());
    // From the end of one picture to the next picture's request: the interval,
    // plus at most one transfer beside the streams.
    const QList<qint64> asked = pictures.requestTimes("/tile.jpg");
    const QList<qint64> answered = pictures.answerTimes("/tile.jpg");
    qint64 longest = 0;
    for (qsizetype i = 1; i < qMin(asked.size(), answered.size() + 1); ++i)
        longest = qMax(longest, asked[i] - answered[i - 1]);
    RecordProperty("longestTileWaitMs", int(longest));
    std::printf("longest wait of the tile beside two streams: %lld ms\n", static_cast<long long>(longest));
    EXPECT_GE(longest, 1000);
    EXPECT_LT(longest, 1000 + 300 + 700);
    EXPECT_TRUE(first && second);
    EXPECT_EQ(pictures.peakPerPath().at("/tile.jpg"), 1);
    scheduler.removeLane(walls);
}

} // namespace
