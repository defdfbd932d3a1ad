#include "WavPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

namespace {

QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "test_wav_player";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

template <typename T> void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// A 16-bit PCM tone of the given length; formatTag other than 1 makes a file
// this player cannot play.
QByteArray toneWav(int milliseconds, quint16 formatTag = 1, quint32 declaredDataBytes = 0)
{
    const quint32 rate = 8000;
    const quint16 channels = 1, bits = 16, blockAlign = 2;
    QByteArray samples;
    const int frames = int(rate) * milliseconds / 1000;
    for (int i = 0; i < frames; ++i)
        put<qint16>(samples, qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)));

    QByteArray wav("RIFF");
    put<quint32>(wav, quint32(36 + samples.size()));
    wav.append("WAVEfmt ");
    put<quint32>(wav, 16);
    put<quint16>(wav, formatTag);
    put<quint16>(wav, channels);
    put<quint32>(wav, rate);
    put<quint32>(wav, rate * blockAlign);
    put<quint16>(wav, blockAlign);
    put<quint16>(wav, bits);
    wav.append("data");
    put<quint32>(wav, declaredDataBytes ? declaredDataBytes : quint32(samples.size()));
    return wav + samples;
}

class WavPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(dir.isValid());
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir dir;
};

// ALSA's "null" output takes sound at the speed it would be played and
// throws it away: a sound device that every machine has.
constexpr char NullOutput[] = "null";
constexpr char MissingOutput[] = "glimmerscope_no_such_output";

TEST_F(WavPlayerTest, missingOrEmptyFileIsSilentAndReturnsAtOnce)
{
    WavPlayer player(QString::fromLatin1(NullOutput));
    const QString empty = writeFile(QStringLiteral("empty.wav"), {});
    const QString text = writeFile(QStringLiteral("text.wav"), "this is no sound");
    for (const QString &file : {dir.filePath(QStringLiteral("missing.wav")), empty, text}) {
        QElapsedTimer timer;
        timer.start();
        player.play(file);
        EXPECT_LT(timer.elapsed(), 3000); // generous: only a hang would pass it
        EXPECT_FALSE(player.isPlaying()) << file.toStdString();
        EXPECT_TRUE(player.currentFile().isEmpty());
        EXPECT_FALSE(player.lastError().isEmpty()) << file.toStdString();
    }
}

// What a settings file may name instead of a sound: each is refused at once,
// without reading it, with a text that says why.
TEST_F(WavPlayerTest, anythingButARegularFileOfAtMost16MbIsRefusedAtOnce)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe.wav"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = dir.filePath(QStringLiteral("zero.wav"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    const QString folder = dir.filePath(QStringLiteral("folder.wav"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Sparse: the size is there without the bytes being written.
    const QString huge = writeFile(QStringLiteral("huge.wav"), toneWav(100));
    ASSERT_TRUE(QFile::resize(huge, WavPlayer::MaxFileBytes + 1));
    const QString longName = dir.filePath(QString(100000, u'n') + QStringLiteral(".wav"));

    const struct
    {
        QString file;
        const char *said;
    } cases[] = {
        {QStringLiteral("/dev/zero"), "not an ordinary file"},
        {zeroLink, "not an ordinary file"},
        {fifo, "not an ordinary file"},
        {folder, "not an ordinary file"},
        {huge, "larger than 16 MB"},
        {longName, "Cannot open"},
    };
    WavPlayer player(QString::fromLatin1(NullOutput));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.left(200).toStdString());
        QElapsedTimer timer;
        timer.start();
        player.play(c.file);
        EXPECT_LT(timer.elapsed(), 3000); // generous: only a hang or a read of the whole would pass it
        EXPECT_FALSE(player.isPlaying());
        EXPECT_TRUE(player.lastError().contains(QLatin1String(c.said))) << player.lastError().toStdString();
        EXPECT_LE(player.lastError().size(), 400) << "the text quotes the name cut to a readable length";
    }

    // The bound is the size: a file just under it is read and tried.
    const QString large = writeFile(QStringLiteral("large.wav"), toneWav(200));
    ASSERT_TRUE(QFile::resize(large, WavPlayer::MaxFileBytes));
    player.play(large);
    EXPECT_TRUE(player.isPlaying()) << player.lastError().toStdString();
    player.stop();
}

TEST_F(WavPlayerTest, emptyPathPlaysNothingAndStopsTheCurrentSound)
{
    WavPlayer player(QString::fromLatin1(NullOutput));
    player.play(writeFile(QStringLiteral("long.wav"), toneWav(3000)));
    ASSERT_TRUE(player.isPlaying()) << player.lastError().toStdString();
    player.play(QString());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.lastError().isEmpty());
}

TEST_F(WavPlayerTest, unsupportedFormatIsSilent)
{
    WavPlayer player(QString::fromLatin1(NullOutput));
    player.play(writeFile(QStringLiteral("adpcm.wav"), toneWav(200, 2)));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.lastError().contains(QLatin1String("unsupported"))) << player.lastError().toStdString();
}

TEST_F(WavPlayerTest, soundPlaysInTheBackgroundToItsEnd)
{
    WavPlayer player(QString::fromLatin1(NullOutput));
    QSignalSpy finished(&player, &WavPlayer::finished);
    const QString file = writeFile(QStringLiteral("tone.wav"), toneWav(2000));
    QElapsedTimer timer;
    timer.start();
    player.play(file);
    // A busy machine may be slow, but not as slow as the sound is long.
    EXPECT_LT(timer.elapsed(), 1500) << "play must not wait for the sound";
    ASSERT_TRUE(player.isPlaying()) << player.lastError().toStdString();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(player.currentFile(), file);
    EXPECT_TRUE(finished.wait(20000));
    EXPECT_GE(timer.elapsed(), 1800) << "the sound ended before it could have been heard";
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.currentFile().isEmpty());
}

TEST_F(WavPlayerTest, newSoundCutsOffTheOneStillPlaying)
{
    WavPlayer player(QString::fromLatin1(NullOutput));
    QSignalSpy finished(&player, &WavPlayer::finished);
    const QString first = writeFile(QStringLiteral("first.wav"), toneWav(30000));
    const QString second = writeFile(QStringLiteral("second.wav"), toneWav(300));
    player.play(first);
    ASSERT_TRUE(player.isPlaying()) << player.lastError().toStdString();
    QElapsedTimer timer;
    timer.start();
    player.play(second);
    EXPECT_EQ(player.currentFile(), second);
    EXPECT_TRUE(finished.wait(20000));
    // The thirty-second sound did not hold the second one back.
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(WavPlayerTest, dataLongerThanDeclaredIsPlayedAsFarAsItGoes)
{
    WavPlayer player(QString::fromLatin1(NullOutput));
    QSignalSpy finished(&player, &WavPlayer::finished);
    player.play(writeFile(QStringLiteral("streamed.wav"), toneWav(200, 1, 0xFFFFFFFF)));
    ASSERT_TRUE(player.isPlaying()) << player.lastError().toStdString();
    EXPECT_TRUE(finished.wait(20000));
}

TEST_F(WavPlayerTest, machineWithoutThatSoundOutputStaysSilentWithoutBlocking)
{
    WavPlayer player(QString::fromLatin1(MissingOutput));
    QElapsedTimer timer;
    timer.start();
    player.play(writeFile(QStringLiteral("tone.wav"), toneWav(10000)));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.lastError().startsWith(QLatin1String("No sound output"))) << player.lastError().toStdString();
    // The player stays usable for the next picture.
    player.play(QString());
    EXPECT_TRUE(player.lastError().isEmpty());
}

TEST_F(WavPlayerTest, defaultOutputPlaysOrStaysSilentWithoutBlocking)
{
    // Whatever this machine has (a sound card, a sound server, nothing).
    WavPlayer player;
    QElapsedTimer timer;
    timer.start();
    player.play(writeFile(QStringLiteral("tone.wav"), toneWav(10000)));
    EXPECT_LT(timer.elapsed(), 5000);
    // Either it plays, or it says why it is silent.
    EXPECT_NE(player.isPlaying(), !player.lastError().isEmpty());
    player.stop();
    EXPECT_FALSE(player.isPlaying());
}

} // namespace
