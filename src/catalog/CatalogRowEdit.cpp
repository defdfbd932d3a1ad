#include "CatalogRowEdit.h"

#include "CamletRecord.h"
#include "CatalogBulkRows.h"
#include "CatalogError.h"
#include "CatalogValues.h"

void CatalogRowEdit::beginEdit(const QVariantList &row)
{
    m_values = row;
    m_read = row;
}

void CatalogRowEdit::beginInsert()
{
    m_values = QVariantList();
    for (int i = 0; i < CamletRecord::FieldCount; ++i)
        m_values << QVariant();
}

void CatalogRowEdit::set(int field, const QVariant &value)
{
    if (field == CamletRecord::ID)
        throw CatalogError(QStringLiteral("Field 'ID' cannot be modified"));
    m_values[field] = CatalogValues::converted(field, value);
}

void CatalogRowEdit::setValues(const QVariantList &values)
{
    if (values.size() > CamletRecord::AssignableFieldCount)
        throw CatalogError(QStringLiteral("Too many values: the table has %1 assignable fields")
                               .arg(CamletRecord::AssignableFieldCount));
    QVariantList converted = m_values;
    for (int i = 0; i < values.size(); ++i) {
        if (values[i].isValid())
            converted[i] = CatalogValues::converted(i, values[i]);
    }
    m_values = converted;
}

qint64 CatalogRowEdit::store(CatalogBulkRows &rows, bool inserting) const
{
    if (inserting)
        return rows.insertOne(m_values);
    const qint64 edited = m_values[CamletRecord::ID].toLongLong();
    if (!rows.update(edited, m_values, m_read))
        throw CatalogError(QStringLiteral("Record not found: it was deleted by another user"));
    return edited;
}
