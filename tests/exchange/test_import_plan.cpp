#include "CamletRecord.h"
#include "ImportPlan.h"

#include <gtest/gtest.h>

using Verdict = ImportPlan::Verdict;

namespace {

ExchangeRow row(int line, std::initializer_list<std::pair<CamletRecord::Field, QVariant>> given)
{
    ExchangeRow row;
    row.line = line;
    row.values = ExchangeRow::noValues();
    for (const auto &[field, value] : given)
        row.values[field] = value;
    return row;
}

QVariantList editorDefaults()
{
    QVariantList values = ExchangeRow::noValues();
    for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
        values[i] =
            CamletRecord::Fields[i].type == CamletRecord::FieldType::Text ? QVariant(QString()) : QVariant(qint64(0));
    values[CamletRecord::Color] = qint64(0x80000008LL);
    return values;
}

} // namespace

TEST(ImportPlan, sortsRowsIntoNewAlreadyThereAndRefused)
{
    std::vector<ExchangeRow> rows;
    rows.push_back(row(1, {{CamletRecord::Name, QStringLiteral("New")},
                           {CamletRecord::PictureURL, QStringLiteral("http://new/1.jpg")},
                           {CamletRecord::Category, QStringLiteral("Space")}}));
    rows.push_back(row(5, {{CamletRecord::PictureURL, QStringLiteral("http://old/1.jpg")}}));
    // Compared exactly, as the editor's duplicate test does.
    rows.push_back(row(6, {{CamletRecord::PictureURL, QStringLiteral("HTTP://old/1.jpg")}}));
    rows.push_back(row(7, {{CamletRecord::PictureURL, QStringLiteral("http://new/1.jpg")}}));
    rows.push_back(row(8, {{CamletRecord::Name, QStringLiteral("No address")}}));
    rows.push_back(row(9, {{CamletRecord::PictureURL, QStringLiteral("   ")}}));
    ExchangeRow typed = row(10, {{CamletRecord::PictureURL, QStringLiteral("http://x/")}});
    typed.problems.push_back({11, QStringLiteral("bad number 'x' for Update")});
    typed.notes.push_back({12, QStringLiteral("bytes that are not UTF-8 were replaced")});
    rows.push_back(typed);

    const ImportPlan plan = ImportPlan::make(std::move(rows), {QStringLiteral("http://old/1.jpg")}, editorDefaults());
    const auto &planned = plan.rows();
    ASSERT_EQ(planned.size(), 7u);
    const std::vector<std::pair<Verdict, QString>> expected = {
        {Verdict::New, QString()},
        {Verdict::AlreadyThere, QStringLiteral("already there")},
        {Verdict::New, QString()},
        {Verdict::AlreadyThere, QStringLiteral("already there (line 1)")},
        {Verdict::Refused, QStringLiteral("line 8: no picture address")},
        {Verdict::Refused, QStringLiteral("line 9: no picture address")},
        {Verdict::Refused, QStringLiteral("line 11: bad number 'x' for Update")},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(planned[i].verdict, expected[i].first) << i;
        EXPECT_EQ(planned[i].reason, expected[i].second) << i;
    }
    EXPECT_EQ(planned[6].notes, QStringList{QStringLiteral("line 12: bytes that are not UTF-8 were replaced")});
    EXPECT_EQ(plan.count(Verdict::New), 2);
    EXPECT_EQ(plan.count(Verdict::Refused), 3);
    ASSERT_EQ(plan.newRows().size(), 2u);
    EXPECT_EQ(plan.newRows()[1][CamletRecord::PictureURL].toString(), QStringLiteral("HTTP://old/1.jpg"));
}

TEST(ImportPlan, missingFieldsTakeTheEditorsDefaultsAndAddressesNameTheirHost)
{
    std::vector<ExchangeRow> rows;
    rows.push_back(row(1, {{CamletRecord::PictureURL, QStringLiteral("http://Cam.Example.org:8080/live.jpg")}}));
    rows.push_back(row(2, {{CamletRecord::PictureURL, QStringLiteral("not an address")},
                           {CamletRecord::Update, qint64(45)},
                           {CamletRecord::Color, qint64(255)}}));
    const ImportPlan plan = ImportPlan::make(std::move(rows), {}, editorDefaults());
    const QVariantList &first = plan.rows()[0].values;
    ASSERT_EQ(first.size(), CamletRecord::AssignableFieldCount);
    EXPECT_EQ(first[CamletRecord::Name].toString(), QStringLiteral("cam.example.org"));
    EXPECT_EQ(first[CamletRecord::Category].toString(), QStringLiteral("User Cams"));
    EXPECT_EQ(first[CamletRecord::Color].toLongLong(), 0x80000008LL);
    EXPECT_EQ(first[CamletRecord::Update].toLongLong(), 0);
    EXPECT_EQ(first[CamletRecord::Description].toString(), QString());
    const QVariantList &second = plan.rows()[1].values;
    EXPECT_EQ(second[CamletRecord::Name].toString(), QStringLiteral("not an address"));
    EXPECT_EQ(second[CamletRecord::Update].toLongLong(), 45);
    EXPECT_EQ(second[CamletRecord::Color].toLongLong(), 255);
}
