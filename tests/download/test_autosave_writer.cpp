#include "AutosaveWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Bytes that any re-encoding or text-mode translation would change.
QByteArray pictureBytes(int size = 3000)
{
    QByteArray bytes("\xFF\xD8\xFF\xE0\r\n\x00\x1A", 8);
    for (int i = 0; bytes.size() < size; ++i)
        bytes.append(char(i * 37 % 256));
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empty when the picture was written, otherwise the failure's text, which a
// failure must have.
QString write(const QString &directory, const QString &fileName, const QByteArray &bytes)
{
    const Outcome<void> written = AutosaveWriter::writePicture(directory, fileName, bytes);
    if (written)
        return {};
    EXPECT_FALSE(written.error().isEmpty());
    return written.error();
}

class AutosaveWriterTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    const QString name = QStringLiteral("Harbour Cam__7_5_2001__9_3_8.jpg");
};

TEST_F(AutosaveWriterTest, writesTheDownloadedBytesUnchanged)
{
    ASSERT_TRUE(dir.isValid());
    const QByteArray bytes = pictureBytes();
    EXPECT_EQ(write(dir.path(), name, bytes), QString());
    EXPECT_EQ(readAll(dir.path() + u'/' + name), bytes);
    // Only the picture: no temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

TEST_F(AutosaveWriterTest, replacesAnEarlierPictureOfTheSameName)
{
    const QString path = dir.path() + u'/' + name;
    ASSERT_EQ(write(dir.path(), name, pictureBytes(5000)), QString());
    const QByteArray second("\xFF\xD8second\xFF\xD9");
    EXPECT_EQ(write(dir.path(), name, second), QString());
    EXPECT_EQ(readAll(path), second);
}

TEST_F(AutosaveWriterTest, linkAtThePictureNameIsReplacedNeverWrittenThrough)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    const QString missing = elsewhere.filePath(QStringLiteral("created-through-a-link.txt"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("must stay as it is");
    file.close();
    for (const QString &target : {victim, missing}) {
        const QString path = dir.path() + u'/' + name;
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path));
        const QByteArray bytes = pictureBytes();
        EXPECT_EQ(write(dir.path(), name, bytes), QString());
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << target.toStdString();
        EXPECT_EQ(readAll(path), bytes);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{name});
    }
    EXPECT_EQ(readAll(victim), QByteArray("must stay as it is"));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(AutosaveWriterTest, folderEndingInASeparatorGivesOneSeparator)
{
    EXPECT_EQ(AutosaveWriter::autosavePath(QStringLiteral("/pics"), name), QStringLiteral("/pics/") + name);
    EXPECT_EQ(AutosaveWriter::autosavePath(QStringLiteral("/pics/"), name), QStringLiteral("/pics/") + name);
    EXPECT_EQ(write(dir.path() + u'/', name, pictureBytes()), QString());
    EXPECT_TRUE(QFileInfo::exists(dir.path() + u'/' + name));
}

TEST_F(AutosaveWriterTest, emptyFolderIsRefusedInsteadOfWritingToTheRoot)
{
    EXPECT_TRUE(AutosaveWriter::autosavePath(QString(), name).isEmpty());
    const QString error = write(QString(), name, pictureBytes());
    EXPECT_TRUE(error.contains(QLatin1String("no autosave folder"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(u'/' + name));
}

TEST_F(AutosaveWriterTest, emptyOrEscapingFileNameIsRefused)
{
    EXPECT_FALSE(write(dir.path(), QString(), pictureBytes()).isEmpty());
    EXPECT_FALSE(write(dir.path(), QStringLiteral(".."), pictureBytes()).isEmpty());
    EXPECT_FALSE(write(dir.path(), QStringLiteral("a/b.jpg"), pictureBytes()).isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(AutosaveWriterTest, aNameAtTheFileSystemsLimitIsWrittenAndAnOverlongOneSaysSoBriefly)
{
    const QByteArray bytes = pictureBytes();
    // 255 bytes in UTF-8: the longest name the picture file names make.
    const QString atLimit = QString(121, QChar(0xE9)) + QStringLiteral("__7_9_3_8.jpg");
    ASSERT_EQ(atLimit.toUtf8().size(), 255);
    EXPECT_EQ(write(dir.path(), atLimit, bytes), QString());
    EXPECT_EQ(readAll(dir.path() + u'/' + atLimit), bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{atLimit});

    const QString huge = QString(1 << 20, u'n') + QStringLiteral(".jpg");
    const QString error = write(dir.path(), huge, bytes);
    EXPECT_TRUE(error.startsWith(QLatin1String("Autosave failed"))) << error.left(200).toStdString();
    EXPECT_LT(error.size(), 500);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{atLimit});
    EXPECT_FALSE(write(dir.path(), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b.jpg"), bytes).isEmpty());
}

TEST_F(AutosaveWriterTest, aMissingFolderIsCreatedWithTheFoldersAboveIt)
{
    // The default folder of a new settings file need not exist yet.
    const QString missing = dir.path() + QStringLiteral("/Pictures/Glimmerscope");
    const QByteArray bytes = pictureBytes();
    EXPECT_EQ(write(missing, name, bytes), QString());
    EXPECT_EQ(readAll(missing + u'/' + name), bytes);
    EXPECT_EQ(QFileInfo(missing).permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
}

TEST_F(AutosaveWriterTest, folderUnderARegularFileGivesAnErrorText)
{
    // Root may write anywhere; a path through a regular file fails for anyone.
    QFile plain(dir.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString &folder : {plain.fileName(), plain.fileName() + QStringLiteral("/sub")}) {
        const QString error = write(folder, name, pictureBytes());
        EXPECT_TRUE(error.startsWith(QLatin1String("Autosave failed"))) << error.toStdString();
        EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    }
}

TEST_F(AutosaveWriterTest, readOnlyFolderGivesAnErrorAndKeepsTheOldPicture)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const QString path = dir.path() + u'/' + name;
    const QByteArray old = pictureBytes(100);
    ASSERT_EQ(write(dir.path(), name, old), QString());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const QString error = write(dir.path(), name, pictureBytes());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(error.startsWith(QLatin1String("Autosave failed"))) << error.toStdString();
    EXPECT_EQ(readAll(path), old);
}

// A file-size limit makes the write fail part way, as a full disk does.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

class DiskFull : public AutosaveWriterTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(DiskFull, duringTheWriteKeepsTheOldPictureWhole)
{
    const QString path = dir.path() + u'/' + name;
    const QByteArray old = pictureBytes(1000);
    ASSERT_EQ(write(dir.path(), name, old), QString());

    QString error;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        error = write(dir.path(), name, pictureBytes(GetParam()));
    }
    EXPECT_TRUE(error.startsWith(QLatin1String("Autosave failed"))) << error.toStdString();
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

// Pictures smaller and larger than the file layer's write buffer take
// different paths to the disk; both must notice the short write.
INSTANTIATE_TEST_SUITE_P(AutosaveWriter, DiskFull, ::testing::Values(5000, 64 * 1024));

} // namespace
