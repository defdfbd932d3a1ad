#pragma once

#include "StreamRules.h"

#include <QByteArray>
#include <QObject>

class PictureDecodeWorker;
class QElapsedTimer;
class QTimer;

// The pictures of a camera's stream on their way to the decoding thread, at
// the pace of StreamRules: one decodes at a time, at most MaxFramesPerSecond,
// and the picture waiting for its turn is replaced by a later one.
class StreamFrames final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StreamFrames)

public:
    // clock: the window's, in whose milliseconds the pace is kept.
    StreamFrames(PictureDecodeWorker *decoder, const QElapsedTimer *clock, QObject *parent);

    void arrived(const QByteArray &jpeg);
    // The stream ended: the picture waiting goes with it.
    void end();
    // Whether ticket is the decode of a stream's picture that runs.
    bool decoding(quint64 ticket) const { return m_ticket != 0 && ticket == m_ticket; }
    // A decode ended: the picture waiting goes next, when its turn comes.
    void decoded(quint64 ticket);

Q_SIGNALS:
    void decodeStarted(quint64 ticket);

private:
    void decodeWaiting();

    PictureDecodeWorker *m_decoder;
    const QElapsedTimer *m_clock;
    QByteArray m_waiting;
    quint64 m_ticket = 0;
    QTimer *m_timer;
    StreamRules::Pacer m_pacer;
};
