#include "StreamFrames.h"

#include "FormWidgets.h"
#include "PictureDecodeWorker.h"

#include <QElapsedTimer>
#include <QTimer>

#include <utility>

StreamFrames::StreamFrames(PictureDecodeWorker *decoder, const QElapsedTimer *clock, QObject *parent)
    : QObject(parent), m_decoder(decoder), m_clock(clock), m_timer(FormWidgets::named(new QTimer(this), "StreamTimer"))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &StreamFrames::decodeWaiting);
}

void StreamFrames::arrived(const QByteArray &jpeg)
{
    m_waiting = jpeg;
    m_pacer.frameArrived();
    decodeWaiting();
}

void StreamFrames::end()
{
    m_waiting.clear();
    m_timer->stop();
}

void StreamFrames::decoded(quint64 ticket)
{
    if (ticket != m_ticket)
        return;
    m_ticket = 0;
    m_pacer.decodeFinished();
    // Nothing waits once the stream has ended.
    decodeWaiting();
}

void StreamFrames::decodeWaiting()
{
    const qint64 now = m_clock->elapsed();
    const std::optional<qint64> delay = m_pacer.decodeDelay(now);
    if (!delay || m_waiting.isEmpty())
        return;
    if (*delay > 0) {
        if (!m_timer->isActive())
            m_timer->start(int(*delay));
        return;
    }
    m_pacer.decodeStarted(now);
    m_ticket = m_decoder->decodeData(std::exchange(m_waiting, QByteArray()));
    Q_EMIT decodeStarted(m_ticket);
}
