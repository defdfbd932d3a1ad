#pragma once

#include <QString>
#include <array>
#include <optional>

// The fields of one camlet, in the order in which the catalogue table holds
// them. Writers that assign several fields at once rely on this order.
namespace CamletRecord {

enum Field {
    Name,
    PictureURL,
    Description,
    Update,
    Category,
    Continent,
    Type,
    Favorites,
    Homepage,
    Email,
    Icq,
    Country,
    OwnerName,
    Bold,
    Italic,
    Underline,
    Color,
    ID,
};

// The seventeen fields a writer assigns; ID belongs to the table.
inline constexpr int AssignableFieldCount = 17;
inline constexpr int FieldCount = 18;

enum class FieldType { Text, Integer, Boolean };

struct FieldInfo
{
    const char *name;
    FieldType type;
};

inline constexpr std::array<FieldInfo, FieldCount> Fields = {{
    {"Name", FieldType::Text},
    {"PictureURL", FieldType::Text},
    {"Description", FieldType::Text},
    {"Update", FieldType::Integer},
    {"Category", FieldType::Text},
    {"Continent", FieldType::Text},
    {"Type", FieldType::Text},
    {"Favorites", FieldType::Boolean},
    {"Homepage", FieldType::Text},
    {"Email", FieldType::Text},
    {"Icq", FieldType::Integer},
    {"Country", FieldType::Text},
    {"OwnerName", FieldType::Text},
    {"Bold", FieldType::Boolean},
    {"Italic", FieldType::Boolean},
    {"Underline", FieldType::Boolean},
    {"Color", FieldType::Integer},
    {"ID", FieldType::Integer},
}};

// The field's position, found without regard to case ("ICQ" finds Icq).
inline std::optional<int> fieldIndex(const QString &name)
{
    for (int i = 0; i < FieldCount; ++i) {
        if (name.compare(QLatin1String(Fields[i].name), Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

// The field's column name quoted as an SQL identifier.
inline QString quotedName(int field)
{
    return u'"' + QLatin1String(Fields[field].name) + u'"';
}

} // namespace CamletRecord
