#include "CamletListModel.h"
#include "CatalogFixture.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "SqliteDatabase.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Names that differ only in case, accents, folding (ß), punctuation, digits,
// letters outside the BMP, far into a long common beginning, and an empty
// and a missing name.
const char *const Names[] = {"apple", "Apple", "APPLE", "Zebra", "zebra", "Ålesund", "Église", "eglise", "_under",
                             "10 cams", "9 cams", "a b", "ab", "", "straße", "STRASSE", "İstanbul", "😀 smile",
                             "\uE000 private", "Öl", "oz", "Ødegaard", "Harbour", "harbour",
                             // Alike in their first sixteen bytes and more.
                             "Webcam of the harbour, north", "WEBCAM OF THE HARBOUR, North",
                             "webcam of the harbour, nörth", "Webcam of the harbour", "webcam of the harbour, north 2",
                             "Webcam of the harbour, Ñ"};
const char *const Countries[] = {"France", "norway", "Åland", "Brazil", "", "brazil"};

// The order of the list as it has always been made: rows in ID order, sorted
// stably by collation keys of the case-folded texts.
std::vector<qint64> referenceOrder(const std::vector<CamletListRow> &rowsById, int column, Qt::SortOrder order)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    auto text = [column](const CamletListRow &row) {
        return column == CamletListModel::NameColumn ? row.name : row.country;
    };
    std::vector<size_t> index(rowsById.size());
    std::iota(index.begin(), index.end(), 0);
    std::vector<QCollatorSortKey> keys;
    for (const CamletListRow &row : rowsById)
        keys.push_back(collator.sortKey(text(row).toCaseFolded()));
    std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
        const int c = keys[a].compare(keys[b]);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<qint64> ids;
    for (size_t i : index)
        ids.push_back(rowsById[i].id);
    return ids;
}

std::vector<qint64> listedIds(const CamletListModel &model)
{
    std::vector<qint64> ids;
    for (int i = 0; i < model.rowCount(); ++i)
        ids.push_back(model.rowAt(i).id);
    return ids;
}

class ListOrder : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(ListOrder, theCataloguesQueryListsInTheOrderOfAHeaderSort)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Data"));
    QList<FixtureCamlet> camlets;
    int i = 0;
    for (const char *name : Names)
        camlets.append({QString::fromUtf8(name), QStringLiteral("World"), false,
                        QString::fromUtf8(Countries[i++ % std::size(Countries)])});
    makeCatalog(folder, camlets);
    {
        SqliteDatabase db(CatalogSchema::tableFile(folder, QStringLiteral("Glimdeck")),
                          SqliteDatabase::Mode::ReadWriteExisting);
        db.exec("INSERT INTO Glimdeck (Name, Category, Country) VALUES (NULL, 'World', NULL)");
    }

    CatalogTable table;
    table.open(folder, QStringLiteral("Glimdeck"));
    CamletListModel model(&table);
    QObject::connect(&table, &CatalogTable::dataChanged, &model, &CamletListModel::reload);
    table.setListOrder(QString(), Qt::AscendingOrder);
    const std::vector<CamletListRow> rowsById = table.listRows();
    ASSERT_EQ(rowsById.size(), std::size(Names) + 1);
    table.setFiltered(false);
    ASSERT_EQ(model.rowCount(), int(rowsById.size()));

    for (const auto &[column, order] : {std::pair{CamletListModel::NameColumn, Qt::AscendingOrder},
                                        std::pair{CamletListModel::NameColumn, Qt::DescendingOrder},
                                        std::pair{CamletListModel::CountryColumn, Qt::AscendingOrder},
                                        std::pair{CamletListModel::CountryColumn, Qt::DescendingOrder}}) {
        const std::vector<qint64> expected = referenceOrder(rowsById, column, order);
        model.sort(column, order); // a header click: sorted in memory
        EXPECT_EQ(listedIds(model), expected) << "header sort, column " << column << " order " << order;
        table.setFiltered(false); // the table announces its rows: sorted by the query
        EXPECT_EQ(listedIds(model), expected) << "query, column " << column << " order " << order;
        for (int row = 0; row < model.rowCount(); ++row)
            ASSERT_EQ(model.rowOfId(model.rowAt(row).id), row);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ListOrder, ::testing::Values("C", "de_DE", "sv_SE", "tr_TR"));

} // namespace
