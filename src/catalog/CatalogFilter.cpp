#include "CatalogFilter.h"

#include "CamletRecord.h"
#include "CatalogValues.h"

QString CatalogFilter::clause() const
{
    if (!on || field < 0)
        return {};
    const bool text = CamletRecord::Fields[field].type == CamletRecord::FieldType::Text;
    return QStringLiteral(" WHERE \"%1\" = ?1%2")
        .arg(QLatin1String(CamletRecord::Fields[field].name),
             text && caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString());
}

QVariant CatalogFilter::binding() const
{
    return clause().isEmpty() ? QVariant() : CatalogValues::converted(field, value);
}
