#pragma once

#include "CamletRecord.h"

#include <QString>
#include <QStringList>

// What the add/edit dialog tells the user: its preview's status line and its
// messages, apart from the dialog.
namespace AddTexts {

inline QString messageTitle()
{
    return QStringLiteral("Glimmerscope");
}

// Shown once per address when another camlet already has it; the line break
// is written as the program always wrote it.
inline QString duplicateUrl()
{
    return QStringLiteral("Camlet with same URL already exists.") + QStringLiteral("\n\r") +
           QStringLiteral("Try type another URL.");
}

// What a new camlet's Picture URL field starts with.
inline QString urlStart()
{
    return QStringLiteral("http://");
}

inline QString incorrectUrl()
{
    return QStringLiteral("Incorrect URL format");
}

inline QString noTemporaryFolder()
{
    return QStringLiteral("Cannot create a private temporary folder for the preview");
}

inline QString connecting()
{
    return QStringLiteral("Connecting...");
}

inline QString jpegError()
{
    return QStringLiteral("JPEG error");
}

inline QString previewShown(int scalePercent)
{
    return QStringLiteral("OK (Scale: %1%)").arg(scalePercent);
}

// A field's name as its label gives it, for messages about the field.
inline QString fieldCaption(int field)
{
    switch (field) {
    case CamletRecord::Name:
        return QStringLiteral("Name");
    case CamletRecord::PictureURL:
        return QStringLiteral("Picture URL");
    case CamletRecord::Description:
        return QStringLiteral("Description");
    case CamletRecord::Update:
        return QStringLiteral("Update (sec)");
    case CamletRecord::Type:
        return QStringLiteral("Type");
    case CamletRecord::Homepage:
        return QStringLiteral("Camlet Homepage");
    case CamletRecord::Email:
        return QStringLiteral("Email Address");
    case CamletRecord::Icq:
        return QStringLiteral("ICQ");
    case CamletRecord::OwnerName:
        return QStringLiteral("Owner Name");
    default:
        return QLatin1String(CamletRecord::Fields.at(field).name);
    }
}

// Shown once when an edit opens on a row with fields too long to edit.
inline QString tooLongToEdit(const QStringList &fieldCaptions)
{
    return QStringLiteral("Too long to edit here: %1.\n"
                          "These fields show only their beginning and cannot be changed; "
                          "OK keeps them exactly as they are stored.")
        .arg(fieldCaptions.join(QStringLiteral(", ")));
}

inline QString tooLongToEditTip()
{
    return QStringLiteral("Too long to edit here; OK keeps it as stored.");
}

} // namespace AddTexts
