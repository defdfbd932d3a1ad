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

} // namespace CheckProgress
