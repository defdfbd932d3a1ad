#include "CamletForm.h"

#include "CamletRecord.h"
#include "CountryList.h"

namespace {

QString text(const QVariantList &row, int field)
{
    const QVariant value = row.value(field);
    return value.isNull() ? QString() : value.toString();
}

bool flag(const QVariantList &row, int field)
{
    const QVariant value = row.value(field);
    if (value.typeId() == QMetaType::QString)
        return value.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return value.toBool();
}

} // namespace

namespace CamletForm {

const QStringList &categories()
{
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
    v.update = shownNumber(row.value(Update));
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
    v.color = quint32(row.value(Color).toLongLong());
    return v;
}

QVariantList toRow(const CamletFormValues &v)
{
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

QString shownNumber(const QVariant &field)
{
    if (field.isNull())
        return {};
    const QString text = field.toString();
    return text == QLatin1String("0") ? QString() : text;
}

qint32 storedNumber(const QString &text)
{
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    return ok ? number : 0;
}

QString shownDescription(const QString &field)
{
    QString text = field;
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
        if (entries[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString entryText(const QStringList &entries, int index)
{
    return index >= 0 && index < entries.size() ? entries[index] : QString();
}

quint32 storedColor(quint32 color)
{
    return color == 0 ? WindowTextColor : color;
}

} // namespace CamletForm
