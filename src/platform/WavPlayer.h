#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// Plays the new-picture sound: a WAV file, in the background, on the desktop's
// sound output. play() returns at once; a new sound cuts off one still
// playing. A missing, empty or unplayable file, or a machine without sound,
// is silent: nothing else is played in its place and nothing is reported but
// lastError(). Everything runs on the caller's thread, fed from a timer.
class WavPlayer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WavPlayer)

public:
    // device is the sound output's name as the sound system knows it.
    explicit WavPlayer(QObject *parent = nullptr);
    explicit WavPlayer(const QString &device, QObject *parent = nullptr);
    ~WavPlayer() override;

    // An empty path only stops what is playing.
    void play(const QString &wavFile);
    void stop();

    bool isPlaying() const;
    // The file being played; empty while silent.
    QString currentFile() const { return m_currentFile; }
    // Why the last play() is silent; empty when it plays or had nothing to play.
    QString lastError() const { return m_lastError; }

    // A new-picture sound lasts seconds; a larger file is refused, not read.
    static constexpr qint64 MaxFileBytes = qint64(16) * 1024 * 1024;

Q_SIGNALS:
    // A sound has played to its end (not sent for one cut off by stop or play).
    void finished();

private:
    class Stream;

    bool queueSamples();
    void feed();
    void fail(const QString &error);

    QString m_device;
    std::unique_ptr<Stream> m_stream;
    QTimer m_feedTimer;
    QString m_currentFile;
    QString m_lastError;
};
