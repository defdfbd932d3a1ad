#pragma once

#include "CamletRecord.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <vector>

// A problem with a line number, for messages of the form "line N: ...".
struct ExchangeNote
{
    int line = 0; // 0: the file as a whole
    QString message;
};

// One camlet as an exchange file gives it: the seventeen assignable fields in
// table order (an invalid QVariant where the file gives none), the line each
// field came from, and what is wrong with it.
struct ExchangeRow
{
    int line = 0;                                                // the row's first line in the file
    QVariantList values;                                         // AssignableFieldCount entries
    std::array<int, CamletRecord::AssignableFieldCount> lines{}; // 0: not given
    std::vector<ExchangeNote> problems;                          // reasons the row cannot be stored
    std::vector<ExchangeNote> notes;                             // what was changed on the way in (replaced bytes)

    static QVariantList noValues()
    {
        QVariantList values;
        values.reserve(CamletRecord::AssignableFieldCount);
        for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
            values.append(QVariant());
        return values;
    }
};

// What reading an exchange file gave. A failure means the file was not read
// to its end (unreadable, binary, a line too long, an unbalanced quote): its
// rows are then not offered at all, so a damaged file never half-imports.
struct ExchangeRead
{
    std::vector<ExchangeRow> rows;
    std::vector<ExchangeNote> notes; // things the reader passed over or changed
    bool failed = false;
    ExchangeNote failure;
};
