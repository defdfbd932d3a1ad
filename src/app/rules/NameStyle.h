#pragma once

#include "CamletListRow.h"

#include <QColor>
#include <QFont>
#include <optional>

// How the list draws a camlet's name: bold, italic and underlined as the row
// says, and in the row's own colour when it holds an ordinary colour value.
namespace NameStyle {

// The list's font with the row's highlighting added.
inline QFont font(const CamletListRow &row, QFont base)
{
    if (row.bold)
        base.setBold(true);
    if (row.italic)
        base.setItalic(true);
    if (row.underline)
        base.setUnderline(true);
    return base;
}

// A colour value 0x00BBGGRR (red in the low byte) when greater than 0; zero
// and the system colour codes (top bit set, so negative) keep the list's own.
inline std::optional<QColor> color(qint32 value)
{
    if (value <= 0)
        return std::nullopt;
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

} // namespace NameStyle
