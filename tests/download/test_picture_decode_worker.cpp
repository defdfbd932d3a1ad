#include "PictureDecodeWorker.h"
#include "PictureFetch.h"

#include "JpegEncoder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

bool waitFor(const std::function<bool()> &done, int ms = 60000)
{
    return QTest::qWaitFor(done, ms);
}

QByteArray picture(int width, int height, bool progressive = false)
{
    JpegEncoder::Encoding enc;
    enc.progressive = progressive;
    enc.quality = 75;
    return JpegEncoder::encode(width, height, enc, [](int x, int y, JSAMPLE *p) {
        p[0] = JSAMPLE(x / 32);
        p[1] = JSAMPLE(y / 32);
        p[2] = JSAMPLE((x + y) / 64);
    });
}

class PictureDecodeWorkerTest : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // Runs one decode to its outcome; records the thread it arrived on.
    PictureDecodeWorker::DecodedPicture decode(const QString &path, qint64 maxBytes = PictureFetch::DefaultMaxBodyBytes)
    {
        PictureDecodeWorker worker;
        std::optional<PictureDecodeWorker::DecodedPicture> outcome;
        QObject::connect(&worker, &PictureDecodeWorker::decoded, [&](const PictureDecodeWorker::DecodedPicture &o) {
            arrivedOn = QThread::currentThread();
            outcome = o;
        });
        const quint64 ticket = worker.decode(path, maxBytes);
        EXPECT_FALSE(outcome.has_value()); // never from within the call
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome ? outcome->ticket : 0, ticket);
        return outcome.value_or(PictureDecodeWorker::DecodedPicture{});
    }

    QTemporaryDir dir;
    QThread *arrivedOn = nullptr;
};

TEST_F(PictureDecodeWorkerTest, decodesAndKeepsTheBytesArrivingOnTheOwnersThread)
{
    const QByteArray bytes = picture(64, 48);
    const PictureDecodeWorker::DecodedPicture outcome = decode(write(QStringLiteral("p.jpg"), bytes));
    EXPECT_TRUE(outcome.ok()) << outcome.readError.toStdString() << outcome.picture.error.toStdString();
    EXPECT_EQ(outcome.picture.image.size(), QSize(64, 48));
    EXPECT_EQ(outcome.bytes, bytes);
    EXPECT_EQ(arrivedOn, QCoreApplication::instance()->thread());
}

TEST_F(PictureDecodeWorkerTest, fileDeletedRightAfterTheCallIsStillDecoded)
{
    const QString path = write(QStringLiteral("p.jpg"), picture(32, 32));
    PictureDecodeWorker worker;
    std::optional<PictureDecodeWorker::DecodedPicture> outcome;
    QObject::connect(&worker, &PictureDecodeWorker::decoded,
                     [&](const PictureDecodeWorker::DecodedPicture &o) { outcome = o; });
    worker.decode(path, PictureFetch::DefaultMaxBodyBytes);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->ok());
    EXPECT_EQ(outcome->picture.image.size(), QSize(32, 32));
}

TEST_F(PictureDecodeWorkerTest, failuresSayWhy)
{
    const QByteArray good = picture(16, 16);
    const struct
    {
        QString path;
        qint64 maxBytes;
        QString readError;
        bool decodeFailed;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.jpg")), 1000, QStringLiteral("No such file or directory"), false},
        {write(QStringLiteral("big.jpg"), good), good.size() - 1,
         QStringLiteral("Picture larger than %1 bytes").arg(good.size() - 1), false},
        {write(QStringLiteral("text.jpg"), "no picture at all"), 1000, QString(), true},
    };
    for (const auto &c : cases) {
        const PictureDecodeWorker::DecodedPicture outcome = decode(c.path, c.maxBytes);
        EXPECT_FALSE(outcome.ok()) << c.path.toStdString();
        EXPECT_EQ(outcome.readError, c.readError);
        EXPECT_EQ(!outcome.picture.ok(), c.decodeFailed);
        EXPECT_TRUE(outcome.picture.image.isNull());
        if (!c.readError.isEmpty()) {
            EXPECT_TRUE(outcome.bytes.isEmpty());
        }
    }
}

TEST_F(PictureDecodeWorkerTest, largePictureLeavesTheOwnersEventLoopRunning)
{
    // Decoding 4096 x 4096 takes a good part of a second; the owner's thread
    // must keep turning meanwhile.
    const QString path = write(QStringLiteral("huge.jpg"), picture(4096, 4096, true));
    PictureDecodeWorker worker;
    bool done = false;
    QSize size;
    int ticksBefore = -1;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    QObject::connect(&worker, &PictureDecodeWorker::decoded, [&](const PictureDecodeWorker::DecodedPicture &o) {
        done = true;
        ticksBefore = ticks;
        size = o.picture.image.size();
    });
    tick.start(1);
    worker.decode(path, PictureFetch::DefaultMaxBodyBytes);
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(size, QSize(4096, 4096));
    EXPECT_GE(ticksBefore, 5);
}

TEST_F(PictureDecodeWorkerTest, inspectingABodyGivesItsSizeAndHashOnlyWhenItDecodes)
{
    const QByteArray whole = picture(1600, 1200);
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool decodes;
    } cases[] = {
        {"a whole picture", whole, true},
        {"cut short", whole.left(whole.size() / 3), false},
        {"no picture", QByteArray("<html>moved</html>"), false},
        {"empty", QByteArray(), false},
    };
    PictureDecodeWorker worker;
    QList<PictureDecodeWorker::DecodedPicture> seen;
    QObject::connect(&worker, &PictureDecodeWorker::decoded,
                     [&](const PictureDecodeWorker::DecodedPicture &o) { seen << o; });
    QList<quint64> tickets;
    for (const auto &c : cases)
        tickets << worker.inspect(c.bytes);
    ASSERT_TRUE(waitFor([&] { return seen.size() == int(std::size(cases)); }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const PictureDecodeWorker::DecodedPicture &o = seen[qsizetype(i)];
        EXPECT_EQ(o.ticket, tickets[qsizetype(i)]) << c.what;
        EXPECT_EQ(o.ok(), c.decodes) << c.what;
        EXPECT_TRUE(o.bytes.isEmpty()) << c.what << ": the check keeps no body";
        if (c.decodes) {
            EXPECT_EQ(o.picture.declaredSize, QSize(1600, 1200)) << c.what;
            EXPECT_EQ(o.picture.image.size(), QSize(200, 150)) << c.what << ": decoded at 1/8";
            EXPECT_EQ(o.sha256, QCryptographicHash::hash(c.bytes, QCryptographicHash::Sha256).toHex()) << c.what;
        } else {
            EXPECT_TRUE(o.sha256.isEmpty()) << c.what;
            EXPECT_FALSE(o.picture.error.isEmpty()) << c.what;
        }
    }
}

TEST_F(PictureDecodeWorkerTest, workerGoneBeforeTheOutcomeHearsNothing)
{
    const QString huge = write(QStringLiteral("huge.jpg"), picture(2048, 2048, true));
    const QString small = write(QStringLiteral("small.jpg"), picture(8, 8));
    int delivered = 0;
    {
        PictureDecodeWorker gone;
        QObject::connect(&gone, &PictureDecodeWorker::decoded, [&] { ++delivered; });
        gone.decode(huge, PictureFetch::DefaultMaxBodyBytes);
        gone.decode(small, PictureFetch::DefaultMaxBodyBytes);
    }
    // A worker of another window still gets its own outcome, after those.
    const PictureDecodeWorker::DecodedPicture other = decode(small);
    EXPECT_TRUE(other.ok());
    ASSERT_TRUE(PictureDecodeWorker::waitForIdle(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}

TEST_F(PictureDecodeWorkerTest, ticketsGrowSoAnOwnerCanDropStaleOutcomes)
{
    const QString path = write(QStringLiteral("p.jpg"), picture(8, 8));
    PictureDecodeWorker worker;
    QList<quint64> seen;
    QObject::connect(&worker, &PictureDecodeWorker::decoded,
                     [&](const PictureDecodeWorker::DecodedPicture &o) { seen << o.ticket; });
    const quint64 first = worker.decode(path, 1000);
    const quint64 second = worker.decode(path, 1000);
    EXPECT_GT(second, first);
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QList<quint64>{first, second}));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
