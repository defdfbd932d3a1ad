#pragma once

#include "DisplayText.h"

#include <QString>
#include <QStringList>

// The rules of the preferences dialog that do not need a window: which mask
// the list shows for a stored text and what OK stores for a selection, the
// autosave folder stored for an empty field, and which fields each check box
// switches on.
class PreferencesRules final
{
public:
    PreferencesRules() = delete;

    // The longest text a one-line field holds: a longer one, set into it,
    // would be cut to this and written back cut.
    static constexpr int LineBoxLimit = DisplayText::LineEditLimit;

    // The file-name masks in the order the list shows them.
    static const QStringList &masks();
    // What OK stores when no mask is selected; also the first-run default.
    static QString defaultMask();
    // The list row for a stored mask, letter case ignored; -1 for none.
    static int maskIndex(const QString &stored);
    // The text OK stores for a list row (-1: nothing selected).
    static QString maskToStore(int index);

    // The autosave folder OK stores: the field as typed, or, when it is empty,
    // the folder "WebCams Images" in the program's folder. programFolder ends
    // with its separator; one is added when it does not.
    static QString directoryToStore(const QString &field, const QString &programFolder);

    // Where the WAV file chooser starts while the field names no folder.
    static QString soundFolder(const QString &programFolder);

    // A stored text longer than a one-line field holds: shown shortened and
    // read-only, and OK leaves the stored value alone.
    static bool tooLongToEdit(const QString &stored);
    static QString shortened(const QString &stored);
    // The name the dialog gives a text setting in its messages.
    static QString fieldCaption(const QString &settingName);
    // Said once when the dialog opens with such fields, and on each of them.
    static QString tooLongNote(const QStringList &fieldCaptions);
    static QString tooLongToEditTip();
};
