#pragma once

#include <QPointer>
#include <QString>

class DownloadScheduler;

// A transfer that starts at once (a viewer's) counted toward its host in the
// program's scheduler from its start until release() or the claim's end, so
// the queued downloads of walls and checks leave that host the room.
class DownloadClaim final
{
    Q_DISABLE_COPY_MOVE(DownloadClaim)

public:
    DownloadClaim() = default;
    ~DownloadClaim() { release(); }

    // Claims a place on the host of url (releasing one held before).
    void take(const QString &url);
    void release();

private:
    QPointer<DownloadScheduler> m_scheduler;
    QString m_host;
    bool m_held = false;
};
