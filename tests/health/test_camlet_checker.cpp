#include "CamletChecker.h"
#include "CatalogError.h"
#include "CheckCatalog.h"
#include "DownloadClaim.h"
#include "HealthStore.h"
#include "JpegEncoder.h"
#include "Registry.h"
#include "StreamReply.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using CamletHealth::Status;

QByteArray jpeg(int shade)
{
    return JpegEncoder::encode(64, 48, {}, [shade](int, int, JSAMPLE *p) { p[0] = p[1] = p[2] = JSAMPLE(shade); });
}

QByteArray pathOf(const QByteArray &request)
{
    return TestHttpServer::pathOf(request);
}

// A port on which nobody listens: taken from a server that has just closed.
quint16 refusingPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class CamletCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.listenOnLoopbackHosts());
        options.settingsFile = folder.filePath(QStringLiteral("settings.sqlite"));
        Registry(options.settingsFile).writeDefaults();
        options.connectTimeoutMs = 2000;
        options.stallTimeoutMs = 300;
        options.wholeTimeoutMs = 1500;
        options.retryPauseMs = 50;
    }

    std::map<QString, CamletHealth::Result> check(const std::vector<CamletHealth::Camlet> &camlets,
                                                  std::map<qint64, CamletHealth::Baseline> baselines = {})
    {
        CamletChecker checker(options);
        std::map<QString, CamletHealth::Result> results;
        bool ended = false;
        QObject::connect(&checker, &CamletChecker::resultReady,
                         [&](const CamletHealth::Result &r) { results[r.camlet.name] = r; });
        QObject::connect(&checker, &CamletChecker::finished, [&](bool) { ended = true; });
        checker.start(camlets, std::move(baselines));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
        EXPECT_EQ(checker.done(), int(camlets.size()));
        return results;
    }

    int requestsFor(const QByteArray &path) const
    {
        int n = 0;
        for (const auto &r : server.requests())
            n += pathOf(r) == path ? 1 : 0;
        return n;
    }

    QTemporaryDir folder;
    TestHttpServer server;
    CamletChecker::Options options;
};

TEST_F(CamletCheckerTest, everyKindOfServerGetsItsStatusAndAFailureIsTriedTwice)
{
    const QByteArray picture = jpeg(100);
    std::map<QByteArray, int> seen;
    server.setScript([&](const QByteArray &request) {
        const QByteArray path = pathOf(request);
        const int nth = ++seen[path];
        if (path == "/ok.jpg")
            return TestHttpServer::Reply::picture(picture);
        if (path == "/missing.jpg")
            return TestHttpServer::Reply::http(404, "Not Found");
        if (path == "/page.jpg")
            return TestHttpServer::Reply::http(200, "OK", {"Content-Type: text/html"},
                                               "<html><body>Moved</body></html>");
        if (path == "/garbage.jpg")
            return TestHttpServer::Reply().then("\x01\x02 garbage, no HTTP at all\r\n\r\n");
        if (path == "/body-garbage.jpg")
            return TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, QByteArray(300, '\x7f'));
        if (path == "/silent.jpg")
            return TestHttpServer::Reply::silence();
        if (path == "/slow.jpg") {
            // Never silent for long, never done: only the whole time runs out.
            TestHttpServer::Reply r;
            r.then("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n");
            for (int i = 0; i < 40; ++i)
                r.then(picture.mid(i, 1), 100);
            return r;
        }
        if (path == "/glitch.jpg" && nth == 1)
            return TestHttpServer::Reply::http(500, "Internal Server Error");
        if (path == "/glitch.jpg")
            return TestHttpServer::Reply::picture(picture);
        return TestHttpServer::Reply::http(400, "Bad Request");
    });

    const QString refused = QStringLiteral("http://127.0.0.1:%1/cam.jpg").arg(refusingPort());
    std::vector<CamletHealth::Camlet> camlets;
    qint64 id = 0;
    for (const char *name : {"ok", "missing", "page", "garbage", "body-garbage", "silent", "slow", "glitch"})
        camlets.push_back(
            {++id, QString::fromLatin1(name), server.url(QStringLiteral("/%1.jpg").arg(QLatin1String(name)))});
    camlets.push_back({++id, QStringLiteral("refused"), refused});

    const auto results = check(camlets);
    const struct
    {
        const char *name;
        Status status;
        const char *detail; // a part of it
    } expected[] = {
        {"ok", Status::Ok, "64 x 48, "},
        {"missing", Status::HttpError, "404 Not Found"},
        {"page", Status::NotJpeg, "JPEG"},
        {"garbage", Status::HttpError, "HTTP"},
        {"body-garbage", Status::NotJpeg, "JPEG"},
        {"silent", Status::Timeout, "No data from the server"},
        {"slow", Status::Timeout, "No picture within 1.5 seconds"},
        {"glitch", Status::Ok, "64 x 48"},
        {"refused", Status::Unreachable, "Connection refused"},
    };
    ASSERT_EQ(results.size(), std::size(expected));
    for (const auto &e : expected) {
        const auto &r = results.at(QString::fromLatin1(e.name));
        EXPECT_EQ(CamletHealth::word(r.status), CamletHealth::word(e.status))
            << e.name << ": " << r.detail.toStdString();
        EXPECT_TRUE(r.detail.contains(QLatin1String(e.detail))) << e.name << ": " << r.detail.toStdString();
    }
    // A failure is tried once more, a success once only.
    EXPECT_EQ(requestsFor("/ok.jpg"), 1);
    EXPECT_EQ(requestsFor("/glitch.jpg"), 2);
    EXPECT_EQ(requestsFor("/missing.jpg"), 2);
    EXPECT_EQ(requestsFor("/page.jpg"), 2);
    // What arrived is measured, and no picture stays behind.
    EXPECT_EQ(results.at(QStringLiteral("ok")).bytes, picture.size());
    EXPECT_EQ(results.at(QStringLiteral("ok")).size, QSize(64, 48));
    EXPECT_EQ(results.at(QStringLiteral("ok")).hash,
              QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(results.at(QStringLiteral("missing")).bytes, -1);
}

TEST_F(CamletCheckerTest, aStreamIsJudgedByItsFirstPicture)
{
    const QByteArray first = jpeg(100);
    TestHttpServer::Reply reply;
    reply.then(StreamReply::head() + StreamReply::part(first, true) + StreamReply::part(jpeg(200), true));
    reply.closeAtEnd = false;
    server.setReply(reply);
    const auto results = check({{1, QStringLiteral("stream"), server.url(QStringLiteral("/video.cgi"))}});
    const CamletHealth::Result &r = results.at(QStringLiteral("stream"));
    EXPECT_EQ(CamletHealth::word(r.status), CamletHealth::word(Status::Ok)) << r.detail.toStdString();
    EXPECT_EQ(r.bytes, first.size());
    EXPECT_EQ(r.hash, QCryptographicHash::hash(first, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(requestsFor("/video.cgi"), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return server.closedCount() == server.connectionCount(); }, 5000));
}

TEST_F(CamletCheckerTest, theSameBytesForOverAnHourAreAFrozenCamera)
{
    const QByteArray frozen = jpeg(30);
    const QByteArray live = jpeg(200);
    server.setScript([&](const QByteArray &request) {
        return TestHttpServer::Reply::picture(pathOf(request) == "/live.jpg" ? live : frozen);
    });
    const QByteArray frozenHash = QCryptographicHash::hash(frozen, QCryptographicHash::Sha256).toHex();
    const QDateTime twoHoursAgo = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600);
    const auto results = check({{1, QStringLiteral("frozen"), server.url(QStringLiteral("/frozen.jpg"))},
                                {2, QStringLiteral("live"), server.url(QStringLiteral("/live.jpg"))},
                                {3, QStringLiteral("new"), server.url(QStringLiteral("/new.jpg"))}},
                               {{1, {frozenHash, twoHoursAgo}}, {2, {frozenHash, twoHoursAgo}}});
    EXPECT_EQ(results.at(QStringLiteral("frozen")).status, Status::Unchanged);
    EXPECT_EQ(results.at(QStringLiteral("live")).status, Status::Ok);
    EXPECT_EQ(results.at(QStringLiteral("new")).status, Status::Ok);
    EXPECT_EQ(server.requests().size(), 3); // an unchanged picture is no failure to try again
}

TEST_F(CamletCheckerTest, aHostThatAsksForAPauseIsWaitedForNotFailed)
{
    const QByteArray picture = jpeg(50);
    int asked = 0;
    server.setScript([&](const QByteArray &) {
        if (++asked == 1)
            return TestHttpServer::Reply::http(429, "Too Many Requests", {"Retry-After: 1"});
        return TestHttpServer::Reply::picture(picture);
    });
    const auto results = check({{1, QStringLiteral("busy"), server.url(QStringLiteral("/busy.jpg"))}});
    EXPECT_EQ(results.at(QStringLiteral("busy")).status, Status::Ok);
    ASSERT_EQ(server.acceptTimes().size(), 2);
    // The second request waited for the pause the server asked for, not
    // for the short pause before a second try.
    EXPECT_GE(server.acceptTimes()[1] - server.acceptTimes()[0], 950);
}

TEST_F(CamletCheckerTest, noHostGetsMoreThanItsShareAndAllTogetherStayWithinTheLimit)
{
    server.setReply(TestHttpServer::Reply::picture(jpeg(80)));
    server.setAnswerDelay(100);
    options.perHost = 2;
    options.parallel = 5;
    std::vector<CamletHealth::Camlet> camlets;
    for (int i = 0; i < 40; ++i)
        camlets.push_back(
            {i + 1, QStringLiteral("cam%1").arg(i), server.urlOn(1 + i % 4, QStringLiteral("/cam%1.jpg").arg(i))});
    const auto results = check(camlets);
    EXPECT_EQ(server.answeredCount(), 40);
    for (const auto &[name, r] : results)
        EXPECT_EQ(r.status, Status::Ok) << name.toStdString() << ": " << r.detail.toStdString();
    const auto peaks = server.peakPerHost();
    ASSERT_EQ(peaks.size(), 4u);
    for (const auto &[host, peak] : peaks)
        EXPECT_EQ(peak, 2) << host.toStdString();
    EXPECT_EQ(server.peakTotal(), 5);
}

// Two downloads that never end (a viewer's and another queued one) hold both
// places of a host: its camlet is reported as out of time within the check's
// time-out, without a request, while a camlet on another host is checked as
// usual. (Claims alone never hold queued work back.)
TEST_F(CamletCheckerTest, aCamletWhoseHostStaysBusyRunsOutOfTimeInTheQueue)
{
    server.setReply(TestHttpServer::Reply::picture(jpeg(60)));
    options.wholeTimeoutMs = 1000;
    const QString busy = server.urlOn(1, QStringLiteral("/busy.jpg"));
    DownloadClaim viewer;
    viewer.take(busy);
    DownloadScheduler &shared = DownloadScheduler::shared();
    const QString host = DownloadScheduler::hostOf(busy);
    shared.enqueue({.host = host, .start = [] {}}); // runs and keeps its place
    ASSERT_TRUE(QTest::qWaitFor([&] { return shared.runningOn(host) == 2; }, 5000));
    const auto freeHost = qScopeGuard([&] { shared.release(host); });
    QElapsedTimer clock;
    clock.start();
    const auto results = check(
        {{1, QStringLiteral("busy"), busy}, {2, QStringLiteral("free"), server.urlOn(2, QStringLiteral("/free.jpg"))}});
    EXPECT_LT(clock.elapsed(), 3000);
    const CamletHealth::Result &r = results.at(QStringLiteral("busy"));
    EXPECT_EQ(CamletHealth::word(r.status), CamletHealth::word(Status::Timeout)) << r.detail.toStdString();
    EXPECT_EQ(r.detail, QStringLiteral("waited 1 s for the host"));
    EXPECT_GE(r.elapsedMs, 1000);
    EXPECT_EQ(r.bytes, -1);
    EXPECT_EQ(requestsFor("/busy.jpg"), 0);
    EXPECT_EQ(results.at(QStringLiteral("free")).status, Status::Ok);
    // Nothing of the check is left in the program's scheduler.
    EXPECT_EQ(DownloadScheduler::shared().queuedCount(), 0);
}

// A cancelled check leaves nothing in its hosts' queues: a later check on the
// same busy host starts from an empty queue.
TEST_F(CamletCheckerTest, aCancelledCheckLeavesItsHostsQueues)
{
    const QString busy = server.urlOn(3, QStringLiteral("/busy.jpg"));
    DownloadClaim first;
    DownloadClaim second;
    first.take(busy);
    second.take(busy);
    DownloadScheduler &scheduler = DownloadScheduler::shared();
    const int before = scheduler.queuedCount();
    CamletChecker checker(options);
    checker.start({{1, QStringLiteral("a"), busy}, {2, QStringLiteral("b"), busy}});
    EXPECT_EQ(scheduler.queuedCount(), before + 2);
    bool cancelled = false;
    QObject::connect(&checker, &CamletChecker::finished, [&](bool wasCancelled) { cancelled = wasCancelled; });
    checker.cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(scheduler.queuedCount(), before);
}

TEST(HealthStore, resultsAreKeptPerCamletReplacedByTheNextAndGoWithTheCamlet)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Data"));
    makeCheckCatalog(folder, {{QStringLiteral("a"), QStringLiteral("http://a/")},
                              {QStringLiteral("b"), QStringLiteral("http://b/")}});
    const auto columns = [&] {
        SqliteDatabase db(CatalogSchema::tableFile(folder, QStringLiteral("Glimdeck")),
                          SqliteDatabase::Mode::ReadWriteExisting);
        SqliteStatement q(db, "SELECT group_concat(name, ',') FROM pragma_table_info('Glimdeck')");
        q.step();
        return q.text(0);
    };
    const QString before = columns();
    HealthStore store(folder);
    EXPECT_FALSE(store.hasResults());
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    const auto result = [](qint64 id, Status status, QByteArray hash, QDateTime at) {
        CamletHealth::Result r;
        r.camlet.id = id;
        r.status = status;
        r.detail = CamletHealth::word(status);
        r.hash = std::move(hash);
        r.bytes = r.hash.isEmpty() ? -1 : 1000;
        r.size = r.hash.isEmpty() ? QSize() : QSize(320, 240);
        r.checkedAt = at;
        return r;
    };
    store.save(result(1, Status::Ok, "h1", t0));
    store.save(result(2, Status::Ok, "h2", t0));
    store.save(result(1, Status::Timeout, {}, t0.addSecs(100))); // a failure keeps the picture's hash
    store.save(result(1, Status::Ok, "h1", t0.addSecs(200)));    // same bytes: still since t0
    store.save(result(2, Status::Ok, "h3", t0.addSecs(200)));    // new bytes: since now

    const auto baselines = store.baselines();
    EXPECT_EQ(baselines.at(1).hash, QByteArray("h1"));
    EXPECT_EQ(baselines.at(1).since, t0);
    EXPECT_EQ(baselines.at(2).hash, QByteArray("h3"));
    EXPECT_EQ(baselines.at(2).since, t0.addSecs(200));

    store.save(result(2, Status::Unreachable, {}, t0.addSecs(300)));
    auto results = store.results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.at(2).status, Status::Unreachable);
    EXPECT_EQ(results.at(2).checkedAt, t0.addSecs(300));
    EXPECT_EQ(results.at(2).lastOkAt, t0.addSecs(200));
    EXPECT_EQ(results.at(1).size, QSize(320, 240));

    // Deleted by the window's own table: its result goes too.
    {
        CatalogTable table;
        table.open(folder, QStringLiteral("Glimdeck"));
        table.deleteRow(1);
    }
    results = store.results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.count(2), 1u);
    EXPECT_EQ(columns(), before);
}

TEST(HealthStore, categoriesAreChosenAsTheButtonsShowThem)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Data"));
    makeCatalog(folder, {{QStringLiteral("w"), QStringLiteral("World")},
                         {QStringLiteral("u1"), QStringLiteral("User Cams")},
                         {QStringLiteral("u2"), QStringLiteral("User cams"), true},
                         {QStringLiteral("s"), QStringLiteral("Space"), true}});
    HealthStore store(folder);
    const auto names = [&](std::optional<QString> category) {
        QStringList list;
        for (const auto &c : store.camlets(category))
            list << c.name;
        return list.join(u' ');
    };
    EXPECT_EQ(names(std::nullopt), QStringLiteral("w u1 u2 s"));
    EXPECT_EQ(names(QStringLiteral("User Cams")), QStringLiteral("u1 u2"));
    EXPECT_EQ(names(QStringLiteral("Favorites")), QStringLiteral("u2 s"));
    EXPECT_EQ(names(QStringLiteral("animals")), QString());
    EXPECT_THROW(store.camlets(QStringLiteral("Cats")), CatalogError);
    EXPECT_THROW(HealthStore(dir.filePath(QStringLiteral("nowhere"))), CatalogError);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
