// The autosave folder's bounds applied on the worker: a large folder never
// holds up the caller's thread, a folder is gone through at most once per
// gap, with the bounds and the picture to keep that were asked for last.
#include "EventLoopGaps.h"
#include "RetentionWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class RetentionWorkerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "retention-worker-test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    // A picture of the program's own naming, count minutes old.
    void picture(const QString &name, int minutesOld, int bytes = 1000)
    {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, bytes), 0);
        const qint64 when = QDateTime::currentSecsSinceEpoch() - 60 * qint64(minutesOld);
        const timespec times[2] = {{time_t(when), 0}, {time_t(when), 0}};
        ASSERT_EQ(::futimens(fd, times), 0);
        ::close(fd);
    }
    int count() const { return int(QDir(dir.path()).entryList(QDir::Files).size()); }

    QTemporaryDir dir;
    RetentionWorker worker;
    QStringList passes;
    QStringList failures;
};

TEST_F(RetentionWorkerTest, aFolderOfTwentyThousandPicturesIsTrimmedWithoutHoldingTheCaller)
{
    // 20,000 pictures of 1,000 bytes, one a minute older than the next; a
    // bound of 10 MB keeps the newest 10,000.
    for (int i = 0; i < 20'000; ++i)
        picture(QStringLiteral("Harbour__2024_%1_%2__1_2_3.jpg").arg(i / 100).arg(i % 100), 20'000 - i);
    QObject::connect(&worker, &RetentionWorker::passed, [&](const QString &folder) { passes << folder; });

    EventLoopGaps gaps;
    worker.request(dir.path(), AutosaveRetention::limits(QString(), QStringLiteral("10")),
                   QStringLiteral("Harbour__2024_199_99__1_2_3.jpg"), &worker,
                   [&](const QString &text) { failures << text; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !passes.isEmpty(); }, 60000));
    EXPECT_LT(gaps.longestMs(), EventLoopGaps::bound(100));
    EXPECT_EQ(passes, QStringList{dir.path()});
    EXPECT_EQ(count(), 10'000);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Harbour__2024_199_99__1_2_3.jpg")))) << "the newest";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Harbour__2024_0_0__1_2_3.jpg")))) << "the oldest";
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

TEST_F(RetentionWorkerTest, aFolderIsGoneThroughAtMostOncePerGapWithTheLatestBounds)
{
    worker.setMinimumGap(700);
    QList<qint64> at;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&worker, &RetentionWorker::passed, [&] { at << clock.elapsed(); });
    const auto keepOne = [&](const QString &keep) {
        worker.request(dir.path(), AutosaveRetention::limits(QString(), QStringLiteral("0")), keep, &worker, {});
    };
    const AutosaveRetention::Limits megabyte = AutosaveRetention::limits(QString(), QStringLiteral("1"));

    picture(QStringLiteral("A__1_2_3_4.jpg"), 30, 600'000);
    picture(QStringLiteral("B__1_2_3_5.jpg"), 20, 600'000);
    worker.request(dir.path(), megabyte, QStringLiteral("B__1_2_3_5.jpg"), &worker, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return at.size() == 1; }, 10000));
    EXPECT_EQ(count(), 1) << "the older went at once";

    // Three more pictures within the gap: one pass when it is up, with the
    // bound and the picture to keep of the last request.
    picture(QStringLiteral("C__1_2_3_6.jpg"), 10, 600'000);
    worker.request(dir.path(), megabyte, QStringLiteral("C__1_2_3_6.jpg"), &worker, {});
    picture(QStringLiteral("D__1_2_3_7.jpg"), 5, 600'000);
    worker.request(dir.path(), megabyte, QStringLiteral("D__1_2_3_7.jpg"), &worker, {});
    keepOne(QStringLiteral("D__1_2_3_7.jpg")); // no bound: asks for nothing
    EXPECT_EQ(count(), 3) << "nothing before the gap is up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return at.size() == 2; }, 10000));
    EXPECT_GE(at[1] - at[0], 650);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("D__1_2_3_7.jpg")});
}

// Root may remove any file but one marked immutable (chattr +i): the picture
// stands for one the program cannot remove (another user's, a read-only
// share). False where the file system or the rights have no such mark.
bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

TEST_F(RetentionWorkerTest, aPictureThatCannotBeRemovedIsPassedOverAndNamedOnce)
{
    worker.setMinimumGap(0);
    QObject::connect(&worker, &RetentionWorker::passed, [&](const QString &folder) { passes << folder; });
    const AutosaveRetention::Limits megabyte = AutosaveRetention::limits(QString(), QStringLiteral("1"));
    picture(QStringLiteral("A__1_2_3_4.jpg"), 40, 600'000);
    picture(QStringLiteral("B__1_2_3_5.jpg"), 30, 600'000);
    picture(QStringLiteral("C__1_2_3_6.jpg"), 20, 600'000);
    const QString held = dir.filePath(QStringLiteral("A__1_2_3_4.jpg"));
    if (!setImmutable(held, true))
        GTEST_SKIP() << "no immutable files here";
    struct Release
    {
        QString path;
        ~Release() { setImmutable(path, false); }
    } release{held};

    // The oldest cannot go: the next oldest goes all the same, and the
    // picture that stayed is named.
    worker.request(dir.path(), megabyte, QStringLiteral("C__1_2_3_6.jpg"), &worker,
                   [&](const QString &text) { failures << text; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes.size() == 1; }, 10000));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("B__1_2_3_5.jpg"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("C__1_2_3_6.jpg"))));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(held)) << failures[0].toStdString();

    // Each later picture's pass meets it again and says nothing more of it.
    picture(QStringLiteral("D__1_2_3_7.jpg"), 10, 600'000);
    worker.request(dir.path(), megabyte, QStringLiteral("D__1_2_3_7.jpg"), &worker,
                   [&](const QString &text) { failures << text; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes.size() == 2; }, 10000));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("C__1_2_3_6.jpg"))));
    EXPECT_EQ(failures.size(), 1) << failures.join(u'\n').toStdString();
}

} // namespace
