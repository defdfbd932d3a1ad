#include "WavPlayer.h"

#include "Outcome.h"
#include "ReadableText.h"
#include "RegularFile.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// How far ahead of the speaker the sound is queued, and how often the queue
// is topped up; the gap leaves room for a busy event loop.
constexpr unsigned LatencyMicroseconds = 250000;
constexpr int FeedIntervalMs = 20;

// The library writes its complaints (no sound card, unknown device) to
// standard error by itself; a missing sound is silent here.
void silentAlsaErrors(const char *, int, const char *, int, const char *, ...) {}

struct WavFormat
{
    snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned frameBytes = 0;
};

struct WavData
{
    WavFormat format;
    QByteArray samples;
};

snd_pcm_format_t pcmFormat(quint16 tag, quint16 bits, quint16 blockAlign, quint16 channels)
{
    const unsigned bytesPerSample = channels ? blockAlign / channels : 0;
    switch (tag) {
    case 1: // integer PCM
        if (bits <= 8 && bytesPerSample == 1)
            return SND_PCM_FORMAT_U8;
        if (bits <= 16 && bytesPerSample == 2)
            return SND_PCM_FORMAT_S16_LE;
        if (bits <= 24 && bytesPerSample == 3)
            return SND_PCM_FORMAT_S24_3LE;
        if (bits <= 32 && bytesPerSample == 4)
            return SND_PCM_FORMAT_S32_LE;
        break;
    case 3: // IEEE float
        if (bits == 32 && bytesPerSample == 4)
            return SND_PCM_FORMAT_FLOAT_LE;
        if (bits == 64 && bytesPerSample == 8)
            return SND_PCM_FORMAT_FLOAT64_LE;
        break;
    case 6:
        if (bytesPerSample == 1)
            return SND_PCM_FORMAT_A_LAW;
        break;
    case 7:
        if (bytesPerSample == 1)
            return SND_PCM_FORMAT_MU_LAW;
        break;
    default:
        break;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

Outcome<WavData> parseWav(const QByteArray &file)
{
    WavData wav;
    const auto *bytes = reinterpret_cast<const uchar *>(file.constData());
    const qsizetype size = file.size();
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        return Outcome<WavData>::failure(QStringLiteral("not a WAV file"));
    }
    bool haveFormat = false;
    qsizetype pos = 12;
    while (pos + 8 <= size) {
        const uchar *chunk = bytes + pos;
        const qsizetype chunkSize = qFromLittleEndian<quint32>(chunk + 4);
        const qsizetype body = pos + 8;
        const qsizetype available = std::min(chunkSize, size - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            quint16 tag = qFromLittleEndian<quint16>(chunk + 8);
            const quint16 channels = qFromLittleEndian<quint16>(chunk + 10);
            const quint32 rate = qFromLittleEndian<quint32>(chunk + 12);
            const quint16 blockAlign = qFromLittleEndian<quint16>(chunk + 20);
            const quint16 bits = qFromLittleEndian<quint16>(chunk + 22);
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format GUID.
            if (tag == 0xFFFE && available >= 40)
                tag = qFromLittleEndian<quint16>(chunk + 8 + 24);
            wav.format.format = pcmFormat(tag, bits, blockAlign, channels);
            wav.format.channels = channels;
            wav.format.rate = rate;
            wav.format.frameBytes = blockAlign;
            if (wav.format.format == SND_PCM_FORMAT_UNKNOWN || channels == 0 || rate == 0) {
                return Outcome<WavData>::failure(QStringLiteral("unsupported WAV format %1 (%2 bits, %3 channels)")
                                                     .arg(tag)
                                                     .arg(bits)
                                                     .arg(channels));
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                return Outcome<WavData>::failure(QStringLiteral("WAV file has no format before its data"));
            }
            // Streamed files may declare more data than they hold; play what is there.
            const qsizetype whole = available - available % wav.format.frameBytes;
            wav.samples = file.mid(body, whole);
            if (wav.samples.isEmpty())
                return Outcome<WavData>::failure(QStringLiteral("WAV file holds no sound"));
            return wav;
        }
        pos = body + chunkSize + (chunkSize & 1);
    }
    return Outcome<WavData>::failure(QStringLiteral("WAV file has no sound data"));
}

} // namespace

class WavPlayer::Stream
{
public:
    ~Stream()
    {
        if (pcm) {
            snd_pcm_drop(pcm);
            snd_pcm_close(pcm);
        }
    }

    snd_pcm_t *pcm = nullptr;
    WavFormat format;
    QByteArray samples;
    qsizetype offset = 0;
    QElapsedTimer clock;
    qint64 durationMs = 0;
};

WavPlayer::WavPlayer(QObject *parent) : WavPlayer(QStringLiteral("default"), parent) {}

WavPlayer::WavPlayer(const QString &device, QObject *parent) : QObject(parent), m_device(device)
{
    snd_lib_error_set_handler(silentAlsaErrors);
    m_feedTimer.setInterval(FeedIntervalMs);
    connect(&m_feedTimer, &QTimer::timeout, this, &WavPlayer::feed);
}

WavPlayer::~WavPlayer() = default;

bool WavPlayer::isPlaying() const
{
    return m_stream != nullptr;
}

void WavPlayer::stop()
{
    m_feedTimer.stop();
    m_stream.reset();
    m_currentFile.clear();
}

void WavPlayer::fail(const QString &error)
{
    stop();
    m_lastError = error;
}

void WavPlayer::play(const QString &wavFile)
{
    stop();
    m_lastError.clear();
    if (wavFile.isEmpty())
        return;

    // Read on this thread: the bound keeps it to milliseconds, and a pipe or
    // a device is refused before it is opened.
    const Outcome<QByteArray> file = RegularFile::read(wavFile, MaxFileBytes);
    if (!file)
        return fail(file.error());
    Outcome<WavData> parsed = parseWav(file.value());
    if (!parsed)
        return fail(QStringLiteral("%1: %2").arg(ReadableText::cut(wavFile), parsed.error()));
    WavData &wav = parsed.value();

    auto stream = std::make_unique<Stream>();
    int rc = snd_pcm_open(&stream->pcm, m_device.toLocal8Bit().constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (rc < 0) {
        stream->pcm = nullptr;
        return fail(QStringLiteral("No sound output %1: %2").arg(m_device, QString::fromLocal8Bit(snd_strerror(rc))));
    }
    rc = snd_pcm_set_params(stream->pcm, wav.format.format, SND_PCM_ACCESS_RW_INTERLEAVED, wav.format.channels,
                            wav.format.rate, 1, LatencyMicroseconds);
    if (rc < 0)
        return fail(QStringLiteral("Sound output refuses %1: %2")
                        .arg(ReadableText::cut(wavFile), QString::fromLocal8Bit(snd_strerror(rc))));

    stream->format = wav.format;
    stream->samples = std::move(wav.samples);
    stream->durationMs = stream->samples.size() / wav.format.frameBytes * 1000 / wav.format.rate;
    stream->clock.start();
    m_stream = std::move(stream);
    m_currentFile = wavFile;
    // Queue what fits now; the end is only ever noticed from the timer, so
    // finished() never fires inside play().
    if (queueSamples())
        m_feedTimer.start();
}

bool WavPlayer::queueSamples()
{
    Stream &s = *m_stream;
    const qsizetype total = s.samples.size();
    while (s.offset < total) {
        const snd_pcm_uframes_t framesLeft = (total - s.offset) / s.format.frameBytes;
        const snd_pcm_sframes_t written = snd_pcm_writei(s.pcm, s.samples.constData() + s.offset, framesLeft);
        if (written == -EAGAIN)
            return true; // the queue is full; top it up at the next tick
        if (written < 0) {
            // An underrun after a late tick: go on where the sound was.
            if (snd_pcm_recover(s.pcm, int(written), 1) < 0) {
                fail(QStringLiteral("Sound output failed: %1").arg(QString::fromLocal8Bit(snd_strerror(int(written)))));
                return false;
            }
            continue;
        }
        s.offset += written * s.format.frameBytes;
    }
    return true;
}

void WavPlayer::feed()
{
    if (!m_stream || !queueSamples())
        return;
    Stream &s = *m_stream;
    if (s.offset < s.samples.size())
        return;

    // All queued. A sound shorter than the queue never reaches the output's
    // start threshold by itself.
    const snd_pcm_state_t state = snd_pcm_state(s.pcm);
    if (state == SND_PCM_STATE_PREPARED) {
        if (snd_pcm_start(s.pcm) < 0)
            fail(QStringLiteral("Sound output failed to start"));
        return;
    }
    snd_pcm_sframes_t delay = 0;
    const bool deviceHoldsSound = state == SND_PCM_STATE_RUNNING && snd_pcm_delay(s.pcm, &delay) == 0 && delay > 0;
    // Outputs that swallow sound faster than it plays (a sound server's
    // buffer, the null output) still count as playing for the sound's length;
    // one that stalls is given up a little after it should have finished.
    const qint64 elapsed = s.clock.elapsed();
    const bool stalled = elapsed > s.durationMs + 2000;
    if ((deviceHoldsSound || elapsed < s.durationMs) && !stalled)
        return;
    stop();
    Q_EMIT finished();
}
