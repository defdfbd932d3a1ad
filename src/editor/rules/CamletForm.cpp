/*
 * Converts between a catalogue row, a QVariantList in CamletRecord field order, and the editor's
 * CamletFormValues. fromRow reads a row into control values and toRow turns values into the
 * seventeen values of a new row. editedRow starts from toRow and blanks every field the user left
 * alone, so that the stored value stays. tooLongToEdit and forEditing find the texts the controls
 * cannot hold and replace them by short previews. The remaining helpers convert numbers,
 * description line breaks, list entries and the colour both ways.
 */
#include "CamletForm.h"

#include "CamletRecord.h"
#include "CountryList.h"
#include "DisplayText.h"

#include <algorithm>

namespace {

QString text(const QVariantList &row, int field)
{
    // A field past the row's end gives an invalid QVariant, which counts as null and reads as an
    // empty text.
    const QVariant value = row.value(field);
    return value.isNull() ? QString() : value.toString();
}

bool flag(const QVariantList &row, int field)
{
    const QVariant value = row.value(field);
    // A text flag is true only for "True" in any letter case, so "1" or "yes" as text read as
    // false; other types go through toBool.
    if (value.typeId() == QMetaType::QString)
        return value.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return value.toBool();
}

// The memo lays out line by line: a long text of short lines opens quickly,
// one long line does not.
bool memoTakes(const QString &text)
{
    if (text.size() > CamletForm::MemoLimit)
        return false;
    qsizetype lineStart = 0;
    // The test is <= so that the part after a final '\n' is checked too: for "ab\n" the lines are
    // "ab" (2) and "" (0), then lineStart becomes 4 and the loop ends.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        if (lineEnd - lineStart > CamletForm::MemoLineLimit)
            return false;
        lineStart = lineEnd + 1;
    }
    return true;
}

// The one-line text fields, by their place in the form.
struct LineField
{
    int field;
    // A member pointer, so that one loop can read and write the same field of any
    // CamletFormValues.
    QString CamletFormValues::*value;
};

// Description is not among these: the memo has its own limits and is handled on its own.
constexpr LineField LineFields[] = {
    {CamletRecord::Name, &CamletFormValues::name},         {CamletRecord::PictureURL, &CamletFormValues::pictureUrl},
    {CamletRecord::Update, &CamletFormValues::update},     {CamletRecord::Type, &CamletFormValues::type},
    {CamletRecord::Homepage, &CamletFormValues::homepage}, {CamletRecord::Email, &CamletFormValues::email},
    {CamletRecord::Icq, &CamletFormValues::icq},           {CamletRecord::OwnerName, &CamletFormValues::ownerName},
};

} // namespace

namespace CamletForm {

const QStringList &categories()
{
    // Matching is case-insensitive, so a stored "User cams" finds "User Cams" at position 5.
    static const QStringList list = {
        QStringLiteral("World"),   QStringLiteral("Animals"),   QStringLiteral("People"),    QStringLiteral("Space"),
        QStringLiteral("Weather"), QStringLiteral("User Cams"), QStringLiteral("Favorites"),
    };
    return list;
}

CamletFormValues fromRow(const QVariantList &row)
{
    using namespace CamletRecord;
    CamletFormValues v;
    v.name = text(row, Name);
    v.pictureUrl = text(row, PictureURL);
    v.description = shownDescription(text(row, Description));
    // A null or "0" update shows as an empty box.
    v.update = shownNumber(row.value(Update));
    // A category text that matches no entry gives -1, no selection.
    v.category = entryIndex(categories(), text(row, Category));
    v.continent = entryIndex(CountryList::continents(), text(row, Continent));
    v.type = text(row, Type);
    v.favorites = flag(row, Favorites);
    v.homepage = text(row, Homepage);
    v.email = text(row, Email);
    v.icq = shownNumber(row.value(Icq));
    v.country = entryIndex(CountryList::countries(), text(row, Country));
    v.ownerName = text(row, OwnerName);
    v.bold = flag(row, Bold);
    v.italic = flag(row, Italic);
    v.underline = flag(row, Underline);
    // The colour goes through a 64-bit integer and is cut to 32 bits, so the stored qint32
    // -2147483640 comes back as 0x80000008; null gives 0.
    v.color = quint32(row.value(Color).toLongLong());
    return v;
}

QVariantList toRow(const CamletFormValues &v)
{
    // The order of this list is the field order the row expects; an entry at -1 stores an empty
    // text.
    return {
        v.name,
        v.pictureUrl,
        storedDescription(v.description),
        storedNumber(v.update),
        entryText(categories(), v.category),
        entryText(CountryList::continents(), v.continent),
        v.type,
        v.favorites,
        v.homepage,
        v.email,
        storedNumber(v.icq),
        entryText(CountryList::countries(), v.country),
        v.ownerName,
        v.bold,
        v.italic,
        v.underline,
        qint32(storedColor(v.color)),
    };
}

QVariantList editedRow(const QVariantList &stored, const CamletFormValues &shown, const CamletFormValues &now)
{
    using namespace CamletRecord;
    // Every field starts as the new value and is then replaced by an invalid QVariant where the
    // user changed nothing.
    QVariantList row = toRow(now);
    const auto keep = [&row](int field) { row[field] = QVariant(); };
    const auto keepText = [&](int field, QString CamletFormValues::*value) {
        // Compared with what was shown, not with what is stored: a locked field shows its
        // shortened text both times, so it keeps its full stored text.
        if (shown.*value == now.*value)
            keep(field);
    };
    for (const LineField &f : LineFields)
        keepText(f.field, f.value);
    keepText(Description, &CamletFormValues::description);
    // An entry picked up without regard to case is stored in its own
    // spelling, as shown; a text that matched no entry stays as it was, and
    // so does a missing one that the empty entry stands for.
    const auto keepEntry = [&](int field, int CamletFormValues::*index) {
        const QVariant was = stored.value(field);
        // Stored "animals" with index 1 shown and kept is written as "Animals"; stored "Animals",
        // a stored "Moon" (index -1) or a null stays untouched.
        if (shown.*index == now.*index && (now.*index < 0 || was.isNull() || was.toString() == row[field].toString()))
            keep(field);
    };
    keepEntry(Category, &CamletFormValues::category);
    keepEntry(Continent, &CamletFormValues::continent);
    keepEntry(Country, &CamletFormValues::country);
    const auto keepFlag = [&](int field, bool CamletFormValues::*flag) {
        if (shown.*flag == now.*flag)
            keep(field);
    };
    keepFlag(Favorites, &CamletFormValues::favorites);
    keepFlag(Bold, &CamletFormValues::bold);
    keepFlag(Italic, &CamletFormValues::italic);
    keepFlag(Underline, &CamletFormValues::underline);
    // OK turns a black swatch into the window-text colour before it stores:
    // the same colour to the user, so not a change of the user's.
    if (storedColor(shown.color) == storedColor(now.color)) {
        const QVariant color = stored.value(Color);
        bool isNumber = false;
        const qint64 number = color.toLongLong(&isNumber);
        if (color.isNull() || !isNumber || number != 0)
            keep(Color);
    }
    return row;
}

QList<int> tooLongToEdit(const CamletFormValues &values)
{
    QList<int> fields;
    for (const LineField &f : LineFields) {
        // Only the one-line fields count against LineBoxLimit; a longer text would be cut by its
        // box.
        if ((values.*f.value).size() > LineBoxLimit)
            fields << f.field;
    }
    if (!memoTakes(values.description))
        fields << CamletRecord::Description;
    // Sorted into field order, since Description is appended after the line fields.
    std::sort(fields.begin(), fields.end());
    return fields;
}

CamletFormValues forEditing(const CamletFormValues &values)
{
    CamletFormValues shownValues = values;
    const QList<int> locked = tooLongToEdit(values);
    for (const LineField &f : LineFields) {
        // Only the locked fields are shortened; the others keep their full text.
        if (locked.contains(f.field))
            shownValues.*f.value = shortened(values.*f.value);
    }
    if (locked.contains(CamletRecord::Description))
        shownValues.description = shortened(values.description);
    return shownValues;
}

QString shortened(const QString &text)
{
    return DisplayText::preview(text);
}

QString shownNumber(const QVariant &field)
{
    if (field.isNull())
        return {};
    const QString text = field.toString();
    // Only an exact "0" is blanked; other texts, negative numbers included, show as they are.
    return text == QLatin1String("0") ? QString() : text;
}

qint32 storedNumber(const QString &text)
{
    bool ok = false;
    // Empty text, non-digits and values outside 32 bits all give 0, so an empty box and a stored 0
    // stand for each other.
    const int number = text.toInt(&ok, 10);
    return ok ? number : 0;
}

QString shownDescription(const QString &field)
{
    QString text = field;
    // CR LF is replaced first, so "a\r\nb" gives one line break, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    // The terminator of the last line is not a further, empty line: without
    // this every edit would add one.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QString storedDescription(const QString &memoText)
{
    if (memoText.isEmpty())
        return {};
    QStringList lines = memoText.split(u'\n');
    // The size check keeps a memo of one empty line: "\n" splits into two empty lines, loses one
    // and is stored as a single "\r\n". A memo "a\nb" is stored as "a\r\nb\r\n".
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast(); // a final line break ends the last line
    QString stored;
    for (const QString &line : lines)
        stored += line + QLatin1String("\r\n");
    return stored;
}

int entryIndex(const QStringList &entries, const QString &text)
{
    for (int i = 0; i < entries.size(); ++i) {
        // The first entry that matches wins.
        if (entries[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString entryText(const QStringList &entries, int index)
{
    // Any index outside the list, not only -1, gives the empty text.
    return index >= 0 && index < entries.size() ? entries[index] : QString();
}

quint32 storedColor(quint32 color)
{
    // Only exactly 0 changes; every other value, system codes included, passes through.
    return color == 0 ? WindowTextColor : color;
}

} // namespace CamletForm
