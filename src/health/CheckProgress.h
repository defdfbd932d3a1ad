#pragma once

#include <QString>
#include <QtGlobal>

// The progress line of a running check: how far, how long so far and about
// how long still to go, estimated from the pace so far.
namespace CheckProgress {

// "0:07" / "1:02:03".
QString duration(qint64 ms);
// "12 / 40, 0:07 so far, about 0:16 left"; no estimate before the first result.
QString text(int done, int total, qint64 elapsedMs);

} // namespace CheckProgress
