#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

#include <optional>

// The words a camlet check answers with, shared by the check, its store, the
// command line and the window.
namespace CamletHealth {

enum class Status { Ok, NotJpeg, HttpError, Unreachable, Timeout, TlsError, TooLarge, Unchanged };
inline constexpr Status AllStatuses[] = {Status::Ok,      Status::NotJpeg,  Status::HttpError, Status::Unreachable,
                                         Status::Timeout, Status::TlsError, Status::TooLarge,  Status::Unchanged};

// "ok", "not-jpeg", "http-error", ...: what the command line prints and the
// catalogue keeps.
QString word(Status status);
std::optional<Status> fromWord(const QString &word);
// Ok and Unchanged delivered a picture; everything else did not.
inline bool deliveredPicture(Status status)
{
    return status == Status::Ok || status == Status::Unchanged;
}

// One camlet as the check needs it.
struct Camlet
{
    qint64 id = 0;
    QString name;
    QString url;
    QString category; // as stored
};

// What the last check kept of a camlet's picture: its hash and since when
// the camlet has served those very bytes.
struct Baseline
{
    QByteArray hash;
    QDateTime since;
};

// One camlet's answer.
struct Result
{
    Camlet camlet;
    Status status = Status::Unreachable;
    QString detail;
    qint64 elapsedMs = 0;
    QSize size;        // the picture's size, when one arrived
    qint64 bytes = -1; // the body's length, when one arrived
    QByteArray hash;   // of a picture that decoded; empty otherwise
    QDateTime checkedAt;
};

} // namespace CamletHealth
