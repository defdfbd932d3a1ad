#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

// What a camera wall needs of one camlet of its category.
struct WallCamlet
{
    qint64 id = 0;
    QString name;
    QString url;
    QVariant update; // the Update field as the catalogue stores it
};
