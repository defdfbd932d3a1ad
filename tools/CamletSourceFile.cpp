#include "CamletSourceFile.h"

#include "CamletRecord.h"
#include "CamletTextFormat.h"
#include "Categories.h"
#include "CountryList.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <algorithm>

using CamletRecord::Fields;
using CamletRecord::FieldType;

namespace {

constexpr int FieldCount = CamletRecord::AssignableFieldCount;

QVariantList emptyRow()
{
    QVariantList values;
    for (int i = 0; i < FieldCount; ++i) {
        switch (Fields[i].type) {
        case FieldType::Text:
            values.append(QString());
            break;
        case FieldType::Integer:
            values.append(qint64(0));
            break;
        case FieldType::Boolean:
            values.append(false);
            break;
        }
    }
    return values;
}

} // namespace

const QStringList &CamletSourceFile::categories()
{
    static const QStringList list = [] {
        QStringList names;
        for (const auto &category : Categories::All) {
            if (QLatin1String(category.filterField) == QLatin1String("Category"))
                names.append(QLatin1String(category.filterValue));
        }
        names.append(QLatin1String(Categories::UserCamsFromMove));
        // The editor offers it too; such a row shows only in Favorites when flagged.
        names.append(QStringLiteral("Favorites"));
        return names;
    }();
    return list;
}

CamletSourceFile CamletSourceFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CamletSourceFile result;
        result.m_errors.push_back({0, QStringLiteral("cannot read: %1").arg(file.errorString())});
        return result;
    }
    return read(file);
}

CamletSourceFile CamletSourceFile::parse(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer);
}

// The syntax and the types are the exchange format's; the supplied catalogue
// must in addition name every camlet once and keep to the editor's lists.
CamletSourceFile CamletSourceFile::read(QIODevice &device)
{
    CamletSourceFile result;
    ExchangeRead source = CamletTextFormat::read(device);
    if (source.failed) {
        result.m_errors.push_back({source.failure.line, source.failure.message});
        return result;
    }
    auto error = [&result](int line, const QString &message) { result.m_errors.push_back({line, message}); };

    QHash<QString, int> nameLines;
    for (ExchangeRow &row : source.rows) {
        for (const ExchangeNote &problem : row.problems)
            error(problem.line, problem.message);
        for (const ExchangeNote &note : row.notes)
            error(note.line, note.message);
        QVariantList values = emptyRow();
        for (int field = 0; field < FieldCount; ++field) {
            if (row.values[field].isValid())
                values[field] = row.values[field];
        }
        const QString name = values[CamletRecord::Name].toString();
        if (name.isEmpty()) {
            error(row.line, QStringLiteral("camlet without a Name"));
        } else if (const auto it = nameLines.constFind(name); it != nameLines.constEnd()) {
            // Viewer windows are told apart by the camlet's name.
            error(row.line, QStringLiteral("camlet '%1' already given on line %2").arg(name).arg(*it));
        } else {
            nameLines.insert(name, row.line);
        }
        if (row.lines[CamletRecord::Category] == 0)
            error(row.line, QStringLiteral("camlet without a Category"));

        const QString category = values[CamletRecord::Category].toString();
        const QString country = values[CamletRecord::Country].toString();
        const QString continent = values[CamletRecord::Continent].toString();
        if (row.lines[CamletRecord::Category] != 0 && !categories().contains(category))
            error(row.lines[CamletRecord::Category], QStringLiteral("category '%1' is not one of %2")
                                                         .arg(category, categories().join(QStringLiteral(", "))));
        if (row.lines[CamletRecord::Country] != 0 && !CountryList::isCountry(country))
            error(row.lines[CamletRecord::Country],
                  QStringLiteral("country '%1' is not in the editor's country list").arg(country));
        if (row.lines[CamletRecord::Continent] != 0 && !continent.isEmpty() && !CountryList::isContinent(continent))
            error(row.lines[CamletRecord::Continent],
                  QStringLiteral("continent '%1' is not one of %2")
                      .arg(continent, CountryList::continents().join(QStringLiteral(", "))));
        result.m_rows.push_back({row.line, values});
    }
    // Reported in the order of the file, as a reader goes through it.
    std::stable_sort(result.m_errors.begin(), result.m_errors.end(),
                     [](const Error &a, const Error &b) { return a.line < b.line; });
    return result;
}
