#pragma once

#include <QString>
#include <QtGlobal>

// What the camlet list shows of one row: the four visible columns and the
// highlighting of the name. Kept small because a view may hold every camlet.
struct CamletListRow
{
    qint64 id = 0;
    QString name;
    QString country;
    QString continent;
    QString type;
    bool favorites = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    qint32 color = 0;
};
