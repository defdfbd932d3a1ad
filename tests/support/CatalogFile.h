#pragma once

#include "CamletListRow.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <vector>

// What a test reads of a catalogue past the table it drives: the rows its
// list shows, or the file as another program would read it.
namespace CatalogFile {

// The IDs of the rows in the file of table "Glimdeck" in folder, in ID order;
// with a category, only the rows whose Category is that text exactly.
inline std::vector<qint64> ids(const QString &folder, const QString &category = {})
{
    SqliteDatabase db(CatalogSchema::tableFile(folder, QStringLiteral("Glimdeck")),
                      SqliteDatabase::Mode::ReadWriteExisting);
    SqliteStatement query(db, category.isNull() ? "SELECT ID FROM Glimdeck ORDER BY ID"
                                                : "SELECT ID FROM Glimdeck WHERE Category = ?1 ORDER BY ID");
    if (!category.isNull())
        query.bind(1, category);
    std::vector<qint64> all;
    while (query.step())
        all.push_back(query.integer(0));
    return all;
}

// Every row the file holds, whatever view the table shows.
inline int rowCount(const QString &folder)
{
    return int(ids(folder).size());
}

// Makes the first row that the table's list shows under exactly this name
// current, as a click on it does; false when the list shows none.
inline bool selectListed(CatalogTable &table, const QString &name)
{
    for (const CamletListRow &row : table.listRows()) {
        if (row.name == name)
            return table.moveToId(row.id);
    }
    return false;
}

} // namespace CatalogFile
