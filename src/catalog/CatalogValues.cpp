#include "CatalogValues.h"

#include "CamletRecord.h"
#include "CatalogError.h"

using CamletRecord::Fields;
using CamletRecord::FieldType;

int CatalogValues::fieldIndex(const QString &name)
{
    const auto index = CamletRecord::fieldIndex(name);
    if (!index)
        throw CatalogError(QStringLiteral("Field '%1' not found").arg(name));
    return *index;
}

QVariant CatalogValues::converted(int field, const QVariant &value)
{
    if (value.isNull())
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    switch (Fields[field].type) {
    case FieldType::Text:
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.toString();
    case FieldType::Integer: {
        if (isText && value.toString().trimmed().isEmpty())
            return {};
        bool ok = false;
        qint64 number = isText ? value.toString().trimmed().toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok)
            throw CatalogError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        if (field == CamletRecord::Color) // a 32-bit colour: 0x80000008 is a system colour code
            number = qint32(quint32(quint64(number)));
        return number;
    }
    case FieldType::Boolean: {
        if (!isText)
            return qint64(value.toBool() ? 1 : 0);
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return qint64(1);
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return qint64(0);
        if (text.isEmpty())
            return {};
        throw CatalogError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    }
    }
    return {};
}

QVariantList CatalogValues::assignable(const QVariantList &row)
{
    QVariantList values;
    for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
        values.append(converted(i, row.value(i)));
    return values;
}

QString CatalogValues::asString(int field, const QVariant &value)
{
    if (value.isNull())
        return {};
    if (Fields[field].type == FieldType::Boolean)
        return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

qint64 CatalogValues::asInteger(const QVariant &value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        throw CatalogError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
    return number;
}

bool CatalogValues::asBoolean(const QVariant &value)
{
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString)
        return value.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return value.toLongLong() != 0;
}
