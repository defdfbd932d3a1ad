#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// How the catalogue's fields take and give values: what a window or an
// exchange file assigns is converted to the field's type before it is stored
// (or refused with a CatalogError), and stored values read back as text,
// number or flag the way the program has always shown them.
namespace CatalogValues {

// The field of that name in any case. Throws CatalogError when there is none.
int fieldIndex(const QString &name);
// The value as the field stores it; a null value stays null. Throws
// CatalogError for a text that is no integer or boolean where one is needed.
QVariant converted(int field, const QVariant &value);
// Every assignable field of a row, converted; fields the row lacks are null.
QVariantList assignable(const QVariantList &row);
// A flag as "True" or "False", anything else as its text; null as empty.
QString asString(int field, const QVariant &value);
// Null as 0. Throws CatalogError for a value that is no integer.
qint64 asInteger(const QVariant &value);
// Null as false; a text is true only when it says "True" in any case.
bool asBoolean(const QVariant &value);

} // namespace CatalogValues
