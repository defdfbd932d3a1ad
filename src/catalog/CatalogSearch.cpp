#include "CatalogSearch.h"

#include "SqliteDatabase.h"
#include "SqliteStatement.h"

CatalogSearch::CatalogSearch(const SqliteDatabase &db, QString table) : m_db(db), m_table(std::move(table)) {}

QString CatalogSearch::capitals(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

std::vector<CatalogSearch::Hit> CatalogSearch::rows(const QString &text, const std::optional<QString> &category,
                                                    bool favoritesOnly) const
{
    // LIKE takes the ASCII letters only as equal to their capitals, which is
    // exactly the folding of the search (an accented letter must not find its
    // capital), and scans about twice as fast as instr(upper(...)); that folds
    // the same way and serves texts beyond the length limit of LIKE patterns.
    const QString folded = capitals(text);
    QString pattern = folded;
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    pattern = u'%' + pattern + u'%';
    constexpr qsizetype LongestLikePattern = 40000; // bytes; SQLite refuses patterns over 50,000
    const bool like = pattern.toUtf8().size() <= LongestLikePattern;
    QString sql = QStringLiteral("SELECT \"ID\", \"Name\", \"Category\" FROM \"%1\" WHERE %2")
                      .arg(m_table, like ? QStringLiteral("coalesce(\"Name\", '') LIKE ?1 ESCAPE '\\'")
                                         : QStringLiteral("instr(upper(coalesce(\"Name\", '')), ?1) > 0"));
    if (category)
        sql += QStringLiteral(" AND \"Category\" = ?2");
    // The flag reads as CatalogTable::fieldAsBoolean() reads it, also where a
    // row holds it as text.
    if (favoritesOnly)
        sql += QStringLiteral(" AND CASE WHEN typeof(\"Favorites\") = 'text'"
                              " THEN \"Favorites\" = 'True' COLLATE NOCASE"
                              " ELSE coalesce(CAST(\"Favorites\" AS INTEGER), 0) <> 0 END");
    sql += QStringLiteral(" ORDER BY \"ID\"");

    std::vector<Hit> hits;
    SqliteStatement query(m_db, sql);
    query.bind(1, like ? pattern : folded);
    if (category)
        query.bind(2, *category);
    while (query.step())
        hits.push_back({query.integer(0), query.text(1), query.text(2)});
    return hits;
}
