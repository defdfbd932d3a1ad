#pragma once

#include "RefreshRules.h"

#include <QString>
#include <QtGlobal>

#include <functional>

// A viewer's refresh cycle apart from the window: when the next download is
// due, what the countdown shows meanwhile, the growing wait between tries
// after failures, and what a stop, a stream's start and its end change. The
// window starts the downloads and shows the texts; the cycle only counts.
class RefreshCycle final
{
public:
    explicit RefreshCycle(qint32 updateSeconds = RefreshRules::DefaultSeconds) : m_updateSeconds(updateSeconds) {}

    // The interval in force: the one the last picture or stream found in the
    // catalogue.
    qint32 updateSeconds() const { return m_updateSeconds; }
    // After a failure: the countdown waits for the next try instead of the
    // interval, and the status line keeps the failure's text.
    bool retrying() const { return m_retrying; }
    const QString &failureStatus() const { return m_failureStatus; }
    // The seconds the countdown shows: until the next try while retrying,
    // else until the next download.
    int secondsLeft() const { return (m_retrying ? m_retryWait : m_updateSeconds) - m_secondsWaited; }
    // Stopped by the user or by closing: the end of the running download is
    // no picture to show and no failure to retry.
    bool canceled() const { return m_canceled; }
    bool streaming() const { return m_streaming; }

    // A download starts (the first, Update Now, the countdown's end, a retry).
    void downloadStarted() { m_canceled = false; }
    // Stop update: the countdown and any retries end.
    void stop();
    // The window closes while a download runs.
    void cancel() { m_canceled = true; }

    // A picture arrived: the countdown starts afresh at the interval the
    // catalogue holds now, and the failures are forgotten.
    void pictureArrived(qint32 updateSeconds);
    // One second of the countdown; true when the download is due.
    bool tick();

    // The end of a download that brought no picture (a stream's end is
    // streamEnded): true when it is tried again, after secondsLeft(). A wrong
    // password stays wrong however often it is sent, and a stop or a close by
    // the user is no failure to retry; keepTrying (the setting) is asked only
    // when nothing else decides.
    bool downloadFailed(int statusCode, const std::function<bool()> &keepTrying, const QString &failureStatus);

    // The first picture of a stream: the countdown rests while it runs.
    void streamStarted(qint32 updateSeconds);
    // The stream's connection ended or fell silent: true when it is opened
    // again after the interval (updateSeconds is asked only then), false
    // after a stop.
    bool streamEnded(const std::function<qint32()> &updateSeconds, const QString &failureStatus);

private:
    void retryAfter(int seconds, const QString &failureStatus);

    qint32 m_updateSeconds;
    qint32 m_secondsWaited = 0;
    int m_failures = 0;
    bool m_retrying = false;
    int m_retryWait = 0;
    QString m_failureStatus;
    bool m_canceled = false;
    bool m_streaming = false;
};
