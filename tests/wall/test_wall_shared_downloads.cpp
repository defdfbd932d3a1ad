// Viewers, walls and the check share one scheduler: a viewer's transfer
// counts toward its host's limit and is never held back by the others.
#include "CamletChecker.h"
#include "DownloadScheduler.h"
#include "JpegEncoder.h"
#include "PictureDecodeWorker.h"
#include "ViewerTest.h"
#include "WallRefresher.h"
#include "WallServer.h"

#include <QTest>

namespace {

class SharedDownloadsTest : public ViewerTest
{
protected:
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

    std::unique_ptr<CamletChecker> checker(const std::vector<CamletHealth::Camlet> &camlets)
    {
        CamletChecker::Options options;
        options.settingsFile = settings;
        auto check = std::make_unique<CamletChecker>(options);
        check->start(camlets);
        return check;
    }
};

TEST_F(SharedDownloadsTest, aViewersTransferLeavesTheWallAndTheCheckOneMorePlaceOnItsHost)
{
    const QByteArray body = picture();
    WallServer pictures([&](const QByteArray &, int) { return WallServer::picture(body); }, 100);
    pictures.pauseFor["/viewer.jpg"] = 2500;
    QPointer<TfrView> viewer = openViewerOn(pictures.url(1, QStringLiteral("/viewer.jpg")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.requestTimes["/viewer.jpg"].size() == 1; }, 10000));

    DownloadScheduler &scheduler = DownloadScheduler::shared();
    const int walls = scheduler.addLane(WallRefresher::PerHost, WallRefresher::Total);
    WallRefresher wall(&scheduler, walls, settings);
    for (int i = 0; i < 3; ++i)
        wall.addTile(pictures.url(1, QStringLiteral("/tile%1.jpg").arg(i)), 60);
    wall.start();
    std::vector<CamletHealth::Camlet> camlets;
    for (int i = 0; i < 3; ++i)
        camlets.push_back(
            {i + 1, QStringLiteral("Cam %1").arg(i), pictures.url(1, QStringLiteral("/check%1.jpg").arg(i))});
    const auto check = checker(camlets);

    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.answerTimes["/viewer.jpg"].size() == 1; }, 10000));
    const qint64 viewerEnd = pictures.answerTimes["/viewer.jpg"].first();
    // The others took their turns one by one beside the viewer's transfer.
    int servedBeside = 0;
    for (const auto &[path, times] : pictures.answerTimes)
        servedBeside += int(std::count_if(times.begin(), times.end(), [&](qint64 t) { return t < viewerEnd; }));
    EXPECT_GE(servedBeside, 6);
    EXPECT_EQ(pictures.peakPerHost[QStringLiteral("127.0.0.1")], 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !check->isRunning(); }, 10000));
    for (int i = 0; i < wall.tileCount(); ++i)
        EXPECT_FALSE(wall.tile(i).picture.isNull()) << i;
    scheduler.removeLane(walls);
}

TEST_F(SharedDownloadsTest, aViewerStartsAtOnceWhenTheWallsFillItsHost)
{
    const QByteArray body = picture();
    WallServer pictures([&](const QByteArray &, int) { return WallServer::picture(body); }, 3000);
    pictures.pauseFor["/viewer.jpg"] = 0;
    DownloadScheduler &scheduler = DownloadScheduler::shared();
    const int walls = scheduler.addLane(WallRefresher::PerHost, WallRefresher::Total);
    WallRefresher wall(&scheduler, walls, settings);
    for (int i = 0; i < 3; ++i)
        wall.addTile(pictures.url(2, QStringLiteral("/tile%1.jpg").arg(i)), 60);
    wall.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.requests == 2; }, 10000));

    const qint64 openedAt = pictures.now();
    QPointer<TfrView> viewer = openViewerOn(pictures.url(2, QStringLiteral("/viewer.jpg")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.requestTimes["/viewer.jpg"].size() == 1; }, 10000));
    // It came while both wall transfers were still open on its host.
    EXPECT_EQ(pictures.openOnArrival["/viewer.jpg"], 2);
    EXPECT_LT(pictures.requestTimes["/viewer.jpg"].first() - openedAt, 2000);
    EXPECT_EQ(pictures.requests, 3);
    scheduler.removeLane(walls);
}

} // namespace
