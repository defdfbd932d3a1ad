#pragma once

#include <QVariant>
#include <QVariantList>

class CatalogBulkRows;

// The row being edited or inserted: the values assigned so far, converted to
// their fields' types as they are assigned, and the row as it was read, so
// that a post writes only what changed.
class CatalogRowEdit final
{
public:
    void beginEdit(const QVariantList &row);
    // Every field empty.
    void beginInsert();
    void clear() { m_values.clear(); }

    QVariant value(int field) const { return m_values.value(field); }
    // Throws CatalogError for the ID field or a value that does not fit.
    void set(int field, const QVariant &value);
    // By field position; an invalid QVariant leaves its field alone. A value
    // that does not fit (CatalogError) leaves every field as it was.
    void setValues(const QVariantList &values);

    // A new row (its new ID) or the changed fields of the edited one (its
    // ID). Throws SqliteError, and CatalogError when the edited row is gone.
    qint64 store(CatalogBulkRows &rows, bool inserting) const;

private:
    QVariantList m_values;
    QVariantList m_read;
};
