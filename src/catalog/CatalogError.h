#pragma once

#include <QString>
#include <stdexcept>

// A failure of the catalogue table: a missing or damaged table, a refused post,
// a value that does not fit its field. The text is shown to the user as is.
class CatalogError : public std::runtime_error
{
public:
    explicit CatalogError(const QString &text) : std::runtime_error(text.toStdString()) {}
};
