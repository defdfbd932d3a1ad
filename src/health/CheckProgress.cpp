#include "CheckProgress.h"

#include <algorithm>

namespace CheckProgress {

QString duration(qint64 ms)
{
    const qint64 secs = std::max<qint64>(0, ms) / 1000;
    const qint64 h = secs / 3600, m = secs / 60 % 60, s = secs % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar(u'0'));
}

QString text(int done, int total, qint64 elapsedMs)
{
    QString line = QStringLiteral("%1 / %2, %3 so far").arg(done).arg(total).arg(duration(elapsedMs));
    if (done > 0 && done < total) {
        // Rounded up, so the estimate never reads 0:00 while work remains.
        const qint64 left = (elapsedMs * (total - done) + done - 1) / done;
        line += QStringLiteral(", about %1 left").arg(duration(left + 999));
    }
    return line;
}

} // namespace CheckProgress
