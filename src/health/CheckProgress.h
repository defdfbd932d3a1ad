#pragma once

#include <QString>
#include <QtGlobal>

// How long a check has run, or will, as its progress line says it.
namespace CheckProgress {

// "0:07" / "1:02:03".
QString duration(qint64 ms);

} // namespace CheckProgress
