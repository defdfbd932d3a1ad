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

    // Taken out for storing, the values leave the plan; what it says stays.
    ImportPlan taken = plan;
    const std::vector<QVariantList> values = taken.takeNewRows();
    EXPECT_EQ(values, plan.newRows());
    EXPECT_TRUE(taken.newRows()[0].isEmpty());
    EXPECT_EQ(taken.count(Verdict::Refused), 3);
    EXPECT_EQ(taken.rows()[6].reason, planned[6].reason);
}

TEST(ImportPlan, missingFieldsTakeTheEditorsDefaultsAndAddressesNameTheirHost)
{
    std::vector<ExchangeRow> rows;
    rows.push_back(row(1, {{CamletRecord::PictureURL, QStringLiteral("http://Cam.Example.org:8080/live.jpg")}}));
    rows.push_back(row(2, {{CamletRecord::PictureURL, QStringLiteral("https://cam.example.org/")},
                           {CamletRecord::Update, qint64(45)},
                           {CamletRecord::Color, qint64(255)}}));
    const ImportPlan plan = ImportPlan::make(std::move(rows), {}, editorDefaults());
    const QVariantList &first = plan.rows()[0].values;
    ASSERT_EQ(first.size(), CamletRecord::AssignableFieldCount);
    EXPECT_EQ(first[CamletRecord::Name].toString(), QStringLiteral("live.jpg (cam.example.org)"));
    EXPECT_EQ(first[CamletRecord::Category].toString(), QStringLiteral("User Cams"));
    EXPECT_EQ(first[CamletRecord::Color].toLongLong(), 0x80000008LL);
    EXPECT_EQ(first[CamletRecord::Update].toLongLong(), 0);
    EXPECT_EQ(first[CamletRecord::Description].toString(), QString());
    const QVariantList &second = plan.rows()[1].values;
    EXPECT_EQ(second[CamletRecord::Name].toString(), QStringLiteral("cam.example.org"));
    EXPECT_EQ(second[CamletRecord::Update].toLongLong(), 45);
    EXPECT_EQ(second[CamletRecord::Color].toLongLong(), 255);
}

TEST(ImportPlan, aCameraIsNamedAfterThePicturesNameAndItsHost)
{
    const std::pair<const char *, const char *> cases[] = {
        {"http://cams.example/harbour/live.jpg", "live.jpg (cams.example)"},
        {"http://cams.example/cgi-bin/snapshot.cgi?chan=2", "snapshot.cgi (cams.example)"},
        {"https://CAMS.example:8443/a%20b.jpg", "a b.jpg (cams.example)"},
        {"http://cams.example/", "cams.example"},
        {"http://cams.example", "cams.example"},
        {"  http://cams.example/x/  ", "cams.example"},
    };
    for (const auto &[url, name] : cases)
        EXPECT_EQ(ImportPlan::nameFor(QLatin1String(url)), QLatin1String(name)) << url;
}

TEST(ImportPlan, onlyWebAddressesAreOfferedAndUnknownCategoriesGoToUserCams)
{
    std::vector<ExchangeRow> rows;
    rows.push_back(row(1, {{CamletRecord::PictureURL, QStringLiteral("javascript:alert(1)")}}));
    ExchangeRow file = row(3, {{CamletRecord::PictureURL, QStringLiteral("file:///etc/passwd")}});
    file.lines[CamletRecord::PictureURL] = 5; // a text list gives the field's own line
    rows.push_back(file);
    rows.push_back(row(7, {{CamletRecord::PictureURL, QStringLiteral("cams.example/live.jpg")}}));
    rows.push_back(row(8, {{CamletRecord::PictureURL, QStringLiteral("HTTPS://cams.example/a.jpg")},
                           {CamletRecord::Category, QStringLiteral("Gardens")}}));
    rows.push_back(row(9, {{CamletRecord::PictureURL, QStringLiteral("http://cams.example/b.jpg")},
                           {CamletRecord::Category, QStringLiteral("user cams")}}));
    rows.push_back(row(10, {{CamletRecord::PictureURL, QStringLiteral("http://cams.example/c.jpg")},
                            {CamletRecord::Category, QStringLiteral("Favorites")}}));
    rows.push_back(row(11, {{CamletRecord::PictureURL, QStringLiteral("http://cams.example/d.jpg")},
                            {CamletRecord::Category, QStringLiteral("World ")}}));
    const ImportPlan plan = ImportPlan::make(std::move(rows), {}, editorDefaults());
    const auto &planned = plan.rows();
    ASSERT_EQ(planned.size(), 7u);
    EXPECT_EQ(planned[0].verdict, Verdict::Refused);
    EXPECT_EQ(planned[0].reason, QStringLiteral("line 1: 'javascript:alert(1)' is not an http or https address"));
    EXPECT_EQ(planned[1].reason, QStringLiteral("line 5: 'file:///etc/passwd' is not an http or https address"));
    EXPECT_EQ(planned[2].verdict, Verdict::Refused);
    EXPECT_TRUE(planned[2].reason.startsWith(QLatin1String("line 7: "))) << qPrintable(planned[2].reason);

    const std::vector<std::pair<QString, QStringList>> expected = {
        {QStringLiteral("User Cams"), {QStringLiteral("category 'Gardens' \u2192 User Cams")}},
        {QStringLiteral("user cams"), {}},
        {QStringLiteral("Favorites"), {}},
        {QStringLiteral("User Cams"), {QStringLiteral("category 'World ' \u2192 User Cams")}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const ImportPlan::Row &planRow = planned[3 + i];
        EXPECT_EQ(planRow.verdict, Verdict::New) << i;
        EXPECT_EQ(planRow.values[CamletRecord::Category].toString(), expected[i].first) << i;
        EXPECT_EQ(planRow.notes, expected[i].second) << i;
    }
    EXPECT_EQ(plan.newRows().size(), 4u);
}
