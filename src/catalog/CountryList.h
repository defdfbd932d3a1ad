#pragma once

#include <QString>
#include <QStringList>

// The place names the camlet editor offers: the country (or state) list with
// its leading empty entry for "no country", and the continents. The supplied
// catalogue is checked against the same lists, so every stored name is one
// the editor can show as selected.
class CountryList final
{
public:
    // All entries in the order the editor shows them; the first is empty.
    static const QStringList &countries();
    static const QStringList &continents();

    // Position of the entry, or -1. The editor selects by a case-blind match;
    // the catalogue maker insists on the exact spelling.
    static int countryIndex(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    static int continentIndex(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    static bool isCountry(const QString &name) { return countryIndex(name) >= 0; }
    static bool isContinent(const QString &name) { return continentIndex(name) >= 0; }
};
