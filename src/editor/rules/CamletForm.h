#pragma once

#include "DisplayText.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// What the camlet editor's controls hold for one camlet, and the two ways
// between that and a catalogue row. Kept apart from the dialog so that the
// conversions (numbers, description lines, list entries, the colour) can be
// checked without a window.
struct CamletFormValues
{
    QString name;
    QString pictureUrl;
    QString description; // the memo's text, lines separated by '\n'
    QString update;      // the box's text
    int category = -1;   // list positions; -1 is no selection
    int continent = -1;
    int country = -1;
    QString type;
    bool favorites = false;
    QString homepage;
    QString email;
    QString icq;
    QString ownerName;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    quint32 color = 0; // colour value 0x00BBGGRR or a system colour code
};

namespace CamletForm {

// The window-text colour's system code, stored in place of pure black so that
// the list draws such a name in the ordinary text colour.
inline constexpr quint32 WindowTextColor = 0x80000008u;

// The category list of the editor, in its order (not sorted).
const QStringList &categories();

// The values the controls show for a row. The row is in field order (at least
// the seventeen assignable fields): texts as QString, numbers as integers or
// null, flags as bool.
CamletFormValues fromRow(const QVariantList &row);
// The seventeen values OK hands to a new row, in field order.
QVariantList toRow(const CamletFormValues &values);

// The seventeen values OK hands to an edited row. stored is the row as read
// (nulls and texts that fit no list included), shown what the controls held
// when the dialog opened, as read back from them, now what they hold at OK.
// A field the user left alone gets an invalid value, which leaves the stored
// one as it was, byte for byte; only a list entry picked up without regard to
// case is written in the entry's own spelling, and a stored 0 colour as the
// window-text colour, as the user sees both.
QVariantList editedRow(const QVariantList &stored, const CamletFormValues &shown, const CamletFormValues &now);

// The longest text a one-line box holds: a longer one, set into it, would be
// cut to this and written back cut.
inline constexpr int LineBoxLimit = DisplayText::LineEditLimit;
// The longest description the memo is given, and its longest line. The memo
// lays out a line in time that grows with the square of its length: 10,000
// characters take about 0.1 s, 100,000 about 3 s, a megabyte minutes; a
// megabyte of short lines opens in 0.15 s.
inline constexpr int MemoLimit = 1 << 20;
inline constexpr int MemoLineLimit = 10000;

// The text fields of a row that are too long to edit, in field order. The
// dialog shows them shortened and read-only, and OK keeps them as stored.
QList<int> tooLongToEdit(const CamletFormValues &values);
// The values with each of those fields replaced by its shortened form.
CamletFormValues forEditing(const CamletFormValues &values);
// What a box shows of a text too long to edit: its beginning on one line.
QString shortened(const QString &text);

// A stored number as the box shows it: "0" and null are an empty box.
QString shownNumber(const QVariant &field);
// A box's text as stored: anything that is not a signed 32-bit decimal gives 0.
qint32 storedNumber(const QString &text);

// A stored description as the memo shows it, and the memo's text as stored:
// every line followed by CR LF, an empty memo as an empty text. Showing and
// storing again gives the same text back.
QString shownDescription(const QString &field);
QString storedDescription(const QString &memoText);

// The entry that equals the text with letter case ignored, or -1.
int entryIndex(const QStringList &entries, const QString &text);
// The entry's own text, empty for no selection.
QString entryText(const QStringList &entries, int index);

// The colour as stored: black becomes the window-text colour.
quint32 storedColor(quint32 color);

} // namespace CamletForm
