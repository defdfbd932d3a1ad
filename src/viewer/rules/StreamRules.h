#pragma once

#include <QtGlobal>

#include <optional>

// The pace of a viewer that shows a camera's stream, apart from the window:
// how often a picture may be decoded, the frame rate the status line shows,
// and the once-per-interval rule of autosave and the new-picture sound.
// Times are milliseconds of one monotonic clock.
class StreamRules final
{
public:
    StreamRules() = delete;

    // A stream silent this long says so on the status line instead of its rate.
    static constexpr qint64 SilenceShownMs = 5000;

    // At most this many pictures a second are decoded.
    static constexpr int MaxFramesPerSecond = 10;
    static constexpr qint64 MinDecodeSpacingMs = 1000 / MaxFramesPerSecond;

    // Which picture of a stream to decode when. A picture that arrives while
    // one is decoding, or before the spacing since the last decode is over,
    // waits; a later one replaces it, so there is never more than one waiting.
    class Pacer final
    {
    public:
        void frameArrived() { m_waiting = true; }
        // When the waiting picture may be decoded: 0 now, more: in that many
        // milliseconds; nothing while none waits or one is decoding.
        std::optional<qint64> decodeDelay(qint64 now) const;
        void decodeStarted(qint64 now);
        void decodeFinished() { m_decoding = false; }
        bool waiting() const { return m_waiting; }
        bool decoding() const { return m_decoding; }

    private:
        bool m_waiting = false;
        bool m_decoding = false;
        std::optional<qint64> m_lastStart;
    };

    // Frames shown per second over the last few seconds.
    class Rate final
    {
    public:
        static constexpr qint64 WindowMs = 3000;
        void frameShown(qint64 now);
        // Nothing until two frames have been shown within the window.
        std::optional<double> perSecond(qint64 now) const;

    private:
        static constexpr int Kept = 64;
        qint64 m_times[Kept] = {};
        int m_count = 0; // how many of m_times hold a frame, at most Kept
        int m_next = 0;
    };

    // Lets something happen at most once per interval: the first time at
    // once, then only when the interval has passed since the last time.
    class OncePer final
    {
    public:
        bool allow(qint64 now, qint64 intervalMs);
        void reset() { m_last.reset(); }

    private:
        std::optional<qint64> m_last;
    };
};
