#pragma once

#include <QString>

// The texts of the "Check Camlets" window.
namespace CheckTexts {

inline QString caption()
{
    return QStringLiteral("Check Camlets");
}
inline QString thisCategory(const QString &category)
{
    return QStringLiteral("This category (%1)").arg(category);
}
inline QString wholeCatalog()
{
    return QStringLiteral("The whole catalogue");
}
inline QString start()
{
    return QStringLiteral("&Check");
}
inline QString cancel()
{
    return QStringLiteral("Cancel");
}
inline QString close()
{
    return QStringLiteral("Close");
}
inline QString failedOnly()
{
    return QStringLiteral("Only the ones that failed");
}
inline QString unchangedOnly()
{
    return QStringLiteral("Only the unchanged ones");
}
inline QString help()
{
    return QStringLiteral("&Help");
}
inline QString deleteSelected()
{
    return QStringLiteral("&Delete selected");
}
inline QString moveTo()
{
    return QStringLiteral("&Move to");
}
inline QString cancelled()
{
    return QStringLiteral("Cancelled");
}
inline QString nothingToCheck()
{
    return QStringLiteral("No camlets to check");
}
inline QString confirmDelete(int count)
{
    return count == 1 ? QStringLiteral("Delete 1 camlet from the catalogue?")
                      : QStringLiteral("Delete %1 camlets from the catalogue?").arg(count);
}
// The banner while results cannot be stored; reason: the catalogue's own text.
inline QString resultsNotKept(const QString &reason)
{
    return QStringLiteral("The results cannot be kept in the catalogue for now (%1). They wait and are tried "
                          "again every second.")
        .arg(reason);
}
// The table's columns, in the model's order (the category shows after the
// name, and only for a check of the whole catalogue).
inline QStringList columns()
{
    return {QStringLiteral("Name"),  QStringLiteral("Status"), QStringLiteral("Time (ms)"), QStringLiteral("Picture"),
            QStringLiteral("Bytes"), QStringLiteral("Detail"), QStringLiteral("Category")};
}

} // namespace CheckTexts
