#pragma once

#include <QString>

// "1 camlet", "2 camlets": a count of camlets as messages say it.
inline QString camletCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 camlet") : QStringLiteral("%1 camlets").arg(count);
}
