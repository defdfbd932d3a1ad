#pragma once

#include <QString>
#include <optional>
#include <vector>

class SqliteDatabase;

// The search by name over a whole catalogue table: which rows hold a text in
// their Name, with the letters a-z and A-Z taken as equal and no others. The
// search dialog's own rules compare names with the same capitals().
class CatalogSearch final
{
public:
    // A row that a name search found: its key and the two texts a result shows.
    struct Hit
    {
        qint64 id = 0;
        QString name;
        QString category;
    };

    CatalogSearch(const SqliteDatabase &db, QString table);

    // The text with only the letters a-z turned into capitals; every other
    // character, accented letters included, stays as it is.
    static QString capitals(const QString &text);

    // The rows of the table in ID order whose Name contains the text in
    // capitals(); with a category, only those whose Category equals it exactly
    // (case included); with favoritesOnly, only those whose Favorites flag is
    // set. SQLite walks the table, so a search over every camlet is one
    // query. Throws SqliteError.
    std::vector<Hit> rows(const QString &text, const std::optional<QString> &category, bool favoritesOnly) const;

private:
    const SqliteDatabase &m_db;
    QString m_table;
};
