#include "CamletSourceFile.h"

#include "CamletRecord.h"
#include "Categories.h"
#include "CountryList.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <array>
#include <limits>
#include <optional>

using CamletRecord::Fields;
using CamletRecord::FieldType;

namespace {

constexpr int FieldCount = CamletRecord::AssignableFieldCount;

QString fieldName(int field)
{
    return QLatin1String(Fields[field].name);
}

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

struct Range
{
    qint64 min;
    qint64 max;
    const char *hint;
};

// Colours are 32-bit values that may carry the system-colour bit, so both the
// unsigned hex form (0x80000008) and its signed reading are allowed.
Range rangeOf(int field)
{
    if (field == CamletRecord::Color)
        return {std::numeric_limits<qint32>::min(), std::numeric_limits<quint32>::max(),
                "a 32-bit colour, decimal or 0x hex"};
    return {0, std::numeric_limits<qint32>::max(), "a whole number from 0 to 2147483647, decimal or 0x hex"};
}

std::optional<qint64> parseNumber(const QString &text, const Range &range)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,19}$"));
    static const QRegularExpression hex(QStringLiteral("^0[xX][0-9A-Fa-f]{1,16}$"));
    bool ok = false;
    qint64 number = 0;
    if (hex.match(text).hasMatch())
        number = text.mid(2).toLongLong(&ok, 16);
    else if (decimal.match(text).hasMatch())
        number = text.toLongLong(&ok, 10);
    if (!ok || number < range.min || number > range.max)
        return std::nullopt;
    return number;
}

// Only the description holds several lines, so only it knows escapes.
std::optional<QString> unescape(const QString &text, QString *problem)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            result += c;
            continue;
        }
        if (i + 1 >= text.size()) {
            *problem = QStringLiteral("a lone backslash at the end of Description: write \\\\ for a backslash");
            return std::nullopt;
        }
        const QChar next = text[++i];
        if (next == u'n') {
            result += u'\n';
        } else if (next == u'\\') {
            result += u'\\';
        } else {
            *problem =
                QStringLiteral("unknown escape '\\%1' in Description: write \\n for a line break, \\\\ for a backslash")
                    .arg(next);
            return std::nullopt;
        }
    }
    return result;
}

struct PendingCamlet
{
    int firstLine = 0;
    std::array<int, FieldCount> givenOn{}; // 0: not given
    QVariantList values = emptyRow();
};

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
    return parse(QString::fromUtf8(file.readAll()));
}

CamletSourceFile CamletSourceFile::parse(const QString &text)
{
    CamletSourceFile result;
    auto error = [&result](int line, const QString &message) { result.m_errors.push_back({line, message}); };

    QHash<QString, int> nameLines;
    std::optional<PendingCamlet> pending;

    auto finish = [&] {
        if (!pending)
            return;
        const PendingCamlet camlet = *pending;
        pending.reset();
        const QString name = camlet.values[CamletRecord::Name].toString();
        if (name.isEmpty()) {
            error(camlet.firstLine, QStringLiteral("camlet without a Name"));
        } else if (const auto it = nameLines.constFind(name); it != nameLines.constEnd()) {
            // Viewer windows are told apart by the camlet's name.
            error(camlet.firstLine, QStringLiteral("camlet '%1' already given on line %2").arg(name).arg(*it));
        } else {
            nameLines.insert(name, camlet.firstLine);
        }
        if (camlet.givenOn[CamletRecord::Category] == 0)
            error(camlet.firstLine, QStringLiteral("camlet without a Category"));
        result.m_rows.push_back({camlet.firstLine, camlet.values});
    };

    const QStringList lines = text.split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int lineNumber = int(index + 1);
        QString line = lines[index];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        if (line.startsWith(u'#'))
            continue;

        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            error(lineNumber, QStringLiteral("expected 'Field: value'"));
            continue;
        }
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        const std::optional<int> found = CamletRecord::fieldIndex(key);
        if (!found) {
            error(lineNumber, QStringLiteral("unknown field '%1'").arg(key));
            continue;
        }
        const int field = *found;
        if (field >= FieldCount) {
            error(lineNumber, QStringLiteral("'%1' is numbered by the table and cannot be given").arg(key));
            continue;
        }
        if (!pending)
            pending = PendingCamlet{lineNumber};
        if (const int earlier = pending->givenOn[field]; earlier != 0) {
            error(
                lineNumber,
                QStringLiteral("%1 given twice for one camlet (first on line %2)").arg(fieldName(field)).arg(earlier));
            continue;
        }
        pending->givenOn[field] = lineNumber;

        QVariant converted;
        switch (Fields[field].type) {
        case FieldType::Boolean:
            if (value == QLatin1String("True"))
                converted = true;
            else if (value == QLatin1String("False"))
                converted = false;
            else
                error(lineNumber,
                      QStringLiteral("bad Boolean '%1' for %2: write True or False").arg(value, fieldName(field)));
            break;
        case FieldType::Integer: {
            const Range range = rangeOf(field);
            if (const auto number = parseNumber(value, range))
                converted = *number;
            else
                error(lineNumber, QStringLiteral("bad number '%1' for %2: expected %3")
                                      .arg(value, fieldName(field), QLatin1String(range.hint)));
            break;
        }
        case FieldType::Text:
            if (field == CamletRecord::Description) {
                QString problem;
                if (const auto description = unescape(value, &problem))
                    converted = *description;
                else
                    error(lineNumber, problem);
            } else if (field == CamletRecord::Category && !categories().contains(value)) {
                error(lineNumber, QStringLiteral("category '%1' is not one of %2")
                                      .arg(value, categories().join(QStringLiteral(", "))));
            } else if (field == CamletRecord::Country && !CountryList::isCountry(value)) {
                error(lineNumber, QStringLiteral("country '%1' is not in the editor's country list").arg(value));
            } else if (field == CamletRecord::Continent && !value.isEmpty() && !CountryList::isContinent(value)) {
                error(lineNumber, QStringLiteral("continent '%1' is not one of %2")
                                      .arg(value, CountryList::continents().join(QStringLiteral(", "))));
            } else {
                converted = value;
            }
            break;
        }
        if (converted.isValid())
            pending->values[field] = converted;
    }
    finish();
    return result;
}
