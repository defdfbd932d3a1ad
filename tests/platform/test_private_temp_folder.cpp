#include "PrivateTempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

// The id of a process that has ended.
qint64 endedProcess()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForStarted(30000);
    const qint64 pid = p.processId();
    p.waitForFinished(30000);
    return pid;
}

class PrivateTempFolderTest : public ::testing::Test
{
protected:
    QString folder(const QString &name, const QByteArray &owner = {})
    {
        const QString path = root.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        if (!owner.isNull()) {
            QFile f(path + u'/' + QString::fromLatin1(PrivateTempFolder::ownerFileName()));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(owner);
        }
        QFile picture(path + QStringLiteral("/Cam__1_2_2024__3_4_5.jpg"));
        EXPECT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("left behind");
        return path;
    }

    QTemporaryDir root;
};

TEST_F(PrivateTempFolderTest, removesOnlyThisUsersFoldersWhoseOwnerIsGone)
{
    const qint64 dead = endedProcess();
    const QByteArray deadOwner = QByteArray::number(dead) + " 12345\n";
    const QByteArray me = PrivateTempFolder::ownerText(QCoreApplication::applicationPid());
    const QByteArray meButLaterStart = QByteArray::number(QCoreApplication::applicationPid()) + " 1\n";

    const QString killed = folder(QStringLiteral("glimmerscope-aB3dE9"), deadOwner);
    const QString reused = folder(QStringLiteral("glimmerscope-Zz0000"), meButLaterStart);
    const QString running = folder(QStringLiteral("glimmerscope-Q1w2E3"), me);
    const QString noOwner = folder(QStringLiteral("glimmerscope-x7Y8z9"));
    const QString garbled = folder(QStringLiteral("glimmerscope-gGgGgG"), "not a process");
    const QString otherProgram = folder(QStringLiteral("otherprog-aB3dE9"), deadOwner);

    // A link named like one of ours, to a folder that looks abandoned.
    const QString target = folder(QStringLiteral("elsewhere"), deadOwner);
    ASSERT_TRUE(QFile::link(target, root.filePath(QStringLiteral("glimmerscope-L1nk00"))));
    // An abandoned folder holding a link to a file outside it.
    const QString outside = root.filePath(QStringLiteral("precious.txt"));
    QFile precious(outside);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();
    const QString withLink = folder(QStringLiteral("glimmerscope-wL1nkk"), deadOwner);
    ASSERT_TRUE(QFile::link(outside, withLink + QStringLiteral("/pic.jpg")));
    // A wall's and a check's folders inside an abandoned one, one holding a
    // link to a folder outside; and one nested deeper than the program nests.
    const QString withSubfolders = folder(QStringLiteral("glimmerscope-sUbSub"), deadOwner);
    folder(QStringLiteral("glimmerscope-sUbSub/wall-a1b2c3"));
    folder(QStringLiteral("glimmerscope-sUbSub/check-d4e5f6"));
    ASSERT_TRUE(QFile::link(target, withSubfolders + QStringLiteral("/check-d4e5f6/elsewhere")));
    const QString tooDeep = folder(QStringLiteral("glimmerscope-d33p00"), deadOwner);
    folder(QStringLiteral("glimmerscope-d33p00/wall-a1b2c3/inner"));

    QString otherUsers;
    if (::geteuid() == 0) {
        otherUsers = folder(QStringLiteral("glimmerscope-nobody"), deadOwner);
        ASSERT_EQ(::chown(QFile::encodeName(otherUsers).constData(), 65534, 65534), 0);
    }

    EXPECT_EQ(PrivateTempFolder::removeAbandoned(root.path()), 4);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(reused));
    EXPECT_FALSE(QFileInfo::exists(withLink));
    EXPECT_FALSE(QFileInfo::exists(withSubfolders));
    EXPECT_TRUE(QFileInfo::exists(tooDeep + QStringLiteral("/wall-a1b2c3/inner/Cam__1_2_2024__3_4_5.jpg")));
    for (const QString &kept : {running, noOwner, garbled, otherProgram, target})
        EXPECT_TRUE(QFileInfo::exists(kept + QStringLiteral("/Cam__1_2_2024__3_4_5.jpg"))) << kept.toStdString();
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("glimmerscope-L1nk00"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));
    if (!otherUsers.isEmpty()) {
        EXPECT_TRUE(QFileInfo::exists(otherUsers));
    }
}

TEST_F(PrivateTempFolderTest, theRunsOwnFolderNamesItsOwnerAndSurvivesTheSweep)
{
    const QString own = PrivateTempFolder::path();
    ASSERT_FALSE(own.isEmpty());
    QFile owner(own + u'/' + QString::fromLatin1(PrivateTempFolder::ownerFileName()));
    ASSERT_TRUE(owner.open(QIODevice::ReadOnly));
    EXPECT_EQ(owner.readAll(), PrivateTempFolder::ownerText(QCoreApplication::applicationPid()));
    EXPECT_TRUE(QFileInfo(own).fileName().startsWith(QLatin1String("glimmerscope-")));
    EXPECT_EQ(QFileInfo(own).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    PrivateTempFolder::removeAbandoned(QFileInfo(own).path());
    EXPECT_TRUE(QFileInfo(own).isDir());
}

// Another running copy, as a separate process: it makes its folder and one
// inside it as a wall or a check does, says where, and holds them until its
// input closes.
int holdFolderForParent()
{
    QTemporaryDir work(PrivateTempFolder::subfolderTemplate(QStringLiteral("wall")));
    QFile tile(work.filePath(QStringLiteral("tile-0.jpg")));
    if (!tile.open(QIODevice::WriteOnly) || tile.write("partial") != 7)
        return 1;
    tile.close();
    for (const QString &path : {PrivateTempFolder::path(), work.path()}) {
        const QByteArray line = QFile::encodeName(path) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    std::fflush(stdout);
    char rest[64];
    while (std::fread(rest, 1, sizeof rest, stdin) > 0) {
    }
    return 0;
}

TEST_F(PrivateTempFolderTest, aRunningCopysFolderStaysWhateverItsOwnerTextSaysAndGoesOnceItIsKilled)
{
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), root.path());
    copy.setProcessEnvironment(environment);
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-folder")});
    ASSERT_TRUE(copy.waitForStarted(30000));
    QStringList said;
    while (said.size() < 2) {
        while (!copy.canReadLine())
            ASSERT_TRUE(copy.waitForReadyRead(30000)) << "the copy never said where its folders are";
        said << QFile::decodeName(copy.readLine().trimmed());
    }
    const QString folder = said[0];
    const QString work = said[1];
    ASSERT_TRUE(folder.startsWith(root.path() + QStringLiteral("/glimmerscope-"))) << folder.toStdString();
    ASSERT_TRUE(work.startsWith(folder + QStringLiteral("/wall-"))) << work.toStdString();

    // Seen from another PID namespace, its owner text names a process that
    // does not run here.
    const QString ownerFile = folder + u'/' + QString::fromLatin1(PrivateTempFolder::ownerFileName());
    {
        QFile owner(ownerFile);
        ASSERT_TRUE(owner.open(QIODevice::WriteOnly | QIODevice::Truncate));
        owner.write(QByteArray::number(endedProcess()) + " 12345\n");
    }
    EXPECT_EQ(PrivateTempFolder::removeAbandoned(root.path()), 0);
    EXPECT_TRUE(QFileInfo::exists(ownerFile));
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/tile-0.jpg")));

    // Killed, it cannot clean up; its lock goes with it.
    copy.kill();
    ASSERT_TRUE(copy.waitForFinished(30000));
    EXPECT_TRUE(QFileInfo::exists(ownerFile));
    EXPECT_EQ(PrivateTempFolder::removeAbandoned(root.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--hold-folder") == 0)
        return holdFolderForParent();
    // The run's own folder goes into a temporary folder of the test's own,
    // and the sweep looks only there.
    QTemporaryDir tempRoot;
    qputenv("TMPDIR", QFile::encodeName(tempRoot.path()));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
