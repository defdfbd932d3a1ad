// A download's life with its owner: aborting it, starts that fail, many at
// once, an owner that deletes the unit, opens a modal box or starts the
// next download from its handlers.
#include "PictureFetchError.h"
#include "PictureFetchFixture.h"
#include "SettingsError.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

TEST_F(PictureFetchTest, abortDuringTheBodyReportsAfterTheCallerReturns)
{
    TestHttpServer::Reply reply;
    reply.then("HTTP/1.0 200 OK\r\nContent-Length: 4000\r\n\r\n" + QByteArray(1000, 'p'))
        .then(QByteArray(3000, 'q'), 60000);
    server.setReply(reply);
    auto fetch = makeFetch();
    Observer seen;
    seen.watch(*fetch);
    bool handlerReturned = false;
    bool endedInsideHandler = false;
    QObject::connect(fetch.get(), &PictureFetch::statusText, [&](const QString &text) {
        if (!text.endsWith(QLatin1String("recieved")) || handlerReturned)
            return;
        fetch->abort();
        endedInsideHandler = seen.ended;
        EXPECT_TRUE(fetch->isRunning()); // the file stays open until the end is reported
        seen.statuses << QStringLiteral("Update canceled");
        handlerReturned = true;
    });
    QElapsedTimer clock;
    clock.start();
    fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg")));
    ASSERT_TRUE(waitFor([&] { return seen.ended; }));
    EXPECT_LT(clock.elapsed(), 30000); // did not wait for the rest of the body
    EXPECT_FALSE(endedInsideHandler);
    EXPECT_FALSE(seen.success);
    EXPECT_EQ(seen.failure, QStringLiteral("Connection aborted on request"));
    EXPECT_EQ(seen.statuses,
              (QStringList{QStringLiteral("Connecting..."), QStringLiteral("1000 bytes of total 4000 recieved"),
                           QStringLiteral("Update canceled"), QStringLiteral("Connection aborted")}));
    EXPECT_EQ(seen.events, QStringList{QStringLiteral("finished")});
    EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray(1000, 'p'));
    // Nothing more arrives later: the connection is over, and the next
    // download's events come straight after.
    ASSERT_TRUE(waitFor([&] { return allConnectionsEnded(); }));
    runBarrier(*fetch);
    EXPECT_EQ(seen.events,
              (QStringList{QStringLiteral("finished"), QStringLiteral("docEnd"), QStringLiteral("finished")}));
    EXPECT_EQ(readFile(path(QStringLiteral("pic.jpg"))), QByteArray(1000, 'p'));
}

TEST_F(PictureFetchTest, abortBeforeTheConnectionEndsOnlyLater)
{
    server.setReply(TestHttpServer::Reply::silence());
    auto fetch = makeFetch();
    Observer seen;
    seen.watch(*fetch);
    fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg")));
    fetch->abort();
    fetch->abort(); // a second abort changes nothing
    EXPECT_FALSE(seen.ended);
    ASSERT_TRUE(waitFor([&] { return seen.ended; }));
    EXPECT_EQ(seen.statuses, (QStringList{QStringLiteral("Connecting..."), QStringLiteral("Connection aborted")}));
    EXPECT_EQ(seen.failure, QStringLiteral("Connection aborted on request"));
    EXPECT_EQ(seen.events, QStringList{QStringLiteral("finished")});
    // The aborted download sent no request, then or later: the next
    // download's request is the server's first, its events come straight after.
    runBarrier(*fetch);
    EXPECT_EQ(seen.events,
              (QStringList{QStringLiteral("finished"), QStringLiteral("docEnd"), QStringLiteral("finished")}));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(PictureFetchTest, abortWhileIdleDoesNothing)
{
    auto fetch = makeFetch();
    Observer seen;
    seen.watch(*fetch);
    fetch->abort();
    EXPECT_TRUE(seen.statuses.isEmpty());
    EXPECT_FALSE(seen.ended);
    // Nor is anything reported later: the next download's texts and events
    // are the first.
    runBarrier(*fetch);
    EXPECT_EQ(seen.statuses.value(0), QStringLiteral("Connecting..."));
    EXPECT_EQ(seen.events, (QStringList{QStringLiteral("docEnd"), QStringLiteral("finished")}));
}

TEST_F(PictureFetchTest, uncreatableTargetFileStopsTheStartWithTheFileSystemsMessage)
{
    auto fetch = makeFetch();
    Observer seen;
    seen.watch(*fetch);
    const QString target = path(QStringLiteral("no-such-folder/pic.jpg"));
    try {
        fetch->start(server.url(QStringLiteral("/pic.jpg")), target);
        FAIL() << "start did not throw";
    } catch (const PictureFetchError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(target));
    }
    EXPECT_FALSE(fetch->isRunning());
    EXPECT_TRUE(seen.statuses.isEmpty());
    EXPECT_FALSE(seen.ended);
    // The failed start connected nowhere and reports nothing later: the next
    // download is the server's first connection, its texts and events the
    // first.
    runBarrier(*fetch);
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(seen.statuses.value(0), QStringLiteral("Connecting..."));
    EXPECT_EQ(seen.events, (QStringList{QStringLiteral("docEnd"), QStringLiteral("finished")}));
}

TEST_F(PictureFetchTest, unreadableProxySettingStopsTheStart)
{
    auto fetch = std::make_unique<PictureFetch>(nullptr, path(QStringLiteral("empty.sqlite")));
    Observer seen;
    seen.watch(*fetch);
    EXPECT_THROW(fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg"))), SettingsError);
    EXPECT_FALSE(fetch->isRunning());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("pic.jpg"))));
    EXPECT_TRUE(seen.statuses.isEmpty());
    // The key was closed and the unit is usable once the flag exists.
    Registry store(path(QStringLiteral("empty.sqlite")));
    Registry::Key registry = store.openKey(QString::fromLatin1(SettingsKeys::Proxy), false);
    ASSERT_TRUE(registry.isOpen());
    registry.writeBool(QStringLiteral("UseProxy"), false);
    fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg")));
    EXPECT_TRUE(waitFor([&] { return seen.ended; }));
    EXPECT_TRUE(seen.success);
}

TEST_F(PictureFetchTest, manyUnitsDownloadAtOnce)
{
    server.setScript([](const QByteArray &request) {
        const QByteArray name = request.mid(5, request.indexOf(' ', 4) - 5);
        TestHttpServer::Reply r;
        r.then("HTTP/1.0 200 OK\r\n\r\n").then(name + "-part1-", 30).then(name + "-part2", 60);
        return r;
    });
    constexpr int count = 8;
    std::vector<std::unique_ptr<PictureFetch>> fetches;
    std::vector<Observer> seen(count);
    for (int i = 0; i < count; ++i) {
        fetches.push_back(makeFetch());
        seen[i].watch(*fetches.back());
        fetches.back()->start(server.url(QStringLiteral("/p%1").arg(i)), path(QStringLiteral("p%1.jpg").arg(i)));
    }
    ASSERT_TRUE(waitFor([&] { return std::all_of(seen.begin(), seen.end(), [](auto &s) { return s.ended; }); }));
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(seen[i].success);
        EXPECT_EQ(seen[i].documentEnds, 1);
        EXPECT_EQ(readFile(path(QStringLiteral("p%1.jpg").arg(i))),
                  QStringLiteral("p%1-part1-p%1-part2").arg(i).toLatin1());
    }
}

TEST_F(PictureFetchTest, ownerMayDeleteTheUnitFromItsHandlers)
{
    TestHttpServer::Reply reply;
    reply.then("HTTP/1.0 200 OK\r\n\r\n").then("piece one", 10).then("piece two", 200);
    for (const char *when : {"progress", "documentEnd"}) {
        server.setReply(reply);
        auto *fetch = new PictureFetch(nullptr, settings);
        QPointer<PictureFetch> guard(fetch);
        if (QByteArrayView(when) == "progress")
            QObject::connect(fetch, &PictureFetch::statusText, [fetch](const QString &t) {
                if (t.endsWith(QLatin1String("recieved")))
                    delete fetch;
            });
        else
            QObject::connect(fetch, &PictureFetch::documentEnd, [fetch] { delete fetch; });
        fetch->start(server.url(QStringLiteral("/pic.jpg")), path(QStringLiteral("pic.jpg")));
        EXPECT_TRUE(waitFor([&] { return guard.isNull(); })) << when;
        // The rest of the answer must reach no one: the connection ends, and
        // another unit's download runs to its end after it.
        EXPECT_TRUE(waitFor([&] { return allConnectionsEnded(); })) << when;
        auto next = makeFetch();
        runBarrier(*next);
        EXPECT_TRUE(waitFor([&] { return allConnectionsEnded(); })) << when;
    }
}

TEST_F(PictureFetchTest, nestedEventLoopInAHandlerDoesNotBreakOtherDownloads)
{
    // A handler that opens a modal box spins an event loop of its own while
    // this and other downloads are in the middle of their work.
    // The second pieces go out while the box is open.
    int boxes = 0;
    int sentDuringTheBox = 0;
    TestHttpServer::Reply reply;
    reply.then("HTTP/1.0 200 OK\r\n\r\n")
        .then("first piece ", 10)
        .thenWhen(
            [&] {
                if (boxes < 1)
                    return false;
                ++sentDuringTheBox;
                return true;
            },
            "second piece");
    server.setReply(reply);
    auto modal = makeFetch();
    auto other = makeFetch();
    Observer seenModal, seenOther;
    seenModal.watch(*modal);
    seenOther.watch(*other);
    QObject::connect(modal.get(), &PictureFetch::statusText, [&](const QString &text) {
        if (text != QLatin1String("12 bytes recieved"))
            return;
        ++boxes;
        QEventLoop box;
        // Open until both servers have sent the rest, and a moment longer.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (sentDuringTheBox >= 2)
                QTimer::singleShot(100, &box, &QEventLoop::quit);
        });
        poll.start(10);
        QTimer::singleShot(30000, &box, &QEventLoop::quit);
        box.exec();
    });
    QObject::connect(modal.get(), &PictureFetch::documentEnd, [&] {
        ++boxes;
        QEventLoop box;
        QTimer::singleShot(200, &box, &QEventLoop::quit);
        box.exec();
    });
    modal->start(server.url(QStringLiteral("/a")), path(QStringLiteral("a.jpg")));
    other->start(server.url(QStringLiteral("/b")), path(QStringLiteral("b.jpg")));
    ASSERT_TRUE(waitFor([&] { return seenModal.ended && seenOther.ended; }));
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(seenModal.success);
    EXPECT_TRUE(seenOther.success);
    EXPECT_EQ(readFile(path(QStringLiteral("a.jpg"))), QByteArray("first piece second piece"));
    EXPECT_EQ(readFile(path(QStringLiteral("b.jpg"))), QByteArray("first piece second piece"));
    EXPECT_EQ(seenModal.events, (QStringList{QStringLiteral("docEnd"), QStringLiteral("finished")}));
}

TEST_F(PictureFetchTest, nextDownloadMayStartFromTheEndHandler)
{
    auto fetch = makeFetch();
    int ends = 0;
    QObject::connect(fetch.get(), &PictureFetch::finished, [&](bool ok, const QString &) {
        EXPECT_TRUE(ok);
        EXPECT_FALSE(fetch->isRunning());
        if (++ends < 3)
            fetch->start(server.url(QStringLiteral("/again")), path(QStringLiteral("pic.jpg")));
    });
    fetch->start(server.url(QStringLiteral("/first")), path(QStringLiteral("pic.jpg")));
    EXPECT_THROW(fetch->start(server.url(), path(QStringLiteral("other.jpg"))), PictureFetchError);
    ASSERT_TRUE(waitFor([&] { return ends == 3; }));
    EXPECT_EQ(server.requests().size(), 3);
}

} // namespace
