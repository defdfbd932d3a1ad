#pragma once

#include <QString>
#include <QVariant>

// The catalogue table's one filter: the rows whose one field equals one
// value, for texts with or without regard to case.
struct CatalogFilter
{
    int field = -1;
    QVariant value;
    bool caseInsensitive = false;
    bool on = false;

    // " WHERE <field> = ?1", empty while off or without a field.
    QString clause() const;
    // The value the clause binds, as the field stores it; none without a
    // clause. Throws CatalogError for a value that does not fit the field.
    QVariant binding() const;
};
