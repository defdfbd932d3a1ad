#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <unordered_map>

class SqliteStatement;

// The texts that repeat down a list (countries, continents, types), read once
// per distinct text and shared by every row that shows it: a view of the
// whole catalogue then holds a few hundred of them instead of one per row.
class ListTextPool final
{
public:
    // The text in this column of the statement's current row, as
    // SqliteStatement::text() gives it.
    QString text(const SqliteStatement &query, int column);

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
    };
    // A column of texts that never repeat (a damaged or odd catalogue) would
    // only fill the pool: beyond this many, texts are read one by one.
    static constexpr size_t MaxTexts = 4096;
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};
