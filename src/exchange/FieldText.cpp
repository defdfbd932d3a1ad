#include "FieldText.h"

#include "CamletRecord.h"

#include <QRegularExpression>
#include <limits>

using CamletRecord::Fields;
using CamletRecord::FieldType;

namespace {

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

bool parseNumber(const QString &text, const Range &range, qint64 *number)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,19}$"));
    static const QRegularExpression hex(QStringLiteral("^0[xX][0-9A-Fa-f]{1,16}$"));
    bool ok = false;
    if (hex.match(text).hasMatch())
        *number = text.mid(2).toLongLong(&ok, 16);
    else if (decimal.match(text).hasMatch())
        *number = text.toLongLong(&ok, 10);
    return ok && *number >= range.min && *number <= range.max;
}

QString fieldName(int field)
{
    return QLatin1String(Fields[field].name);
}

} // namespace

QString FieldText::format(int field, const QVariant &value)
{
    switch (Fields[field].type) {
    case FieldType::Text:
        return value.toString();
    case FieldType::Integer:
        if (field == CamletRecord::Color)
            return QStringLiteral("0x") +
                   QString::number(quint32(value.toLongLong()), 16).rightJustified(8, u'0').toUpper();
        return QString::number(value.toLongLong());
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

QVariant FieldText::parse(int field, const QString &text, bool strictFlags, QString *problem)
{
    switch (Fields[field].type) {
    case FieldType::Text:
        return text;
    case FieldType::Integer: {
        const Range range = rangeOf(field);
        qint64 number = 0;
        if (!strictFlags && text.isEmpty())
            return qint64(0);
        if (parseNumber(text, range, &number))
            return number;
        *problem = QStringLiteral("bad number '%1' for %2: expected %3")
                       .arg(text, fieldName(field), QLatin1String(range.hint));
        return {};
    }
    case FieldType::Boolean:
        if (text == QLatin1String("True"))
            return true;
        if (text == QLatin1String("False"))
            return false;
        if (!strictFlags) {
            if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
                return true;
            if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0") ||
                text.isEmpty())
                return false;
        }
        *problem = QStringLiteral("bad Boolean '%1' for %2: write True or False").arg(text, fieldName(field));
        return {};
    }
    return {};
}
