#include "CamletSourceFile.h"

#include "CamletRecord.h"

#include <gtest/gtest.h>

namespace {

QString field(const CamletSourceFile::Row &row, CamletRecord::Field f)
{
    return row.values[f].toString();
}

struct BadInput
{
    const char *what;
    const char *text;
    int line;
    const char *message; // part of the expected message
};

void PrintTo(const BadInput &input, std::ostream *os)
{
    *os << input.what;
}

class CamletSourceErrors : public ::testing::TestWithParam<BadInput>
{
};

TEST_P(CamletSourceErrors, reportsTheProblemWithItsLine)
{
    const BadInput &input = GetParam();
    const CamletSourceFile source = CamletSourceFile::parse(QString::fromUtf8(input.text));
    ASSERT_EQ(source.errors().size(), 1u) << input.what;
    EXPECT_EQ(source.errors().front().line, input.line) << input.what;
    EXPECT_TRUE(source.errors().front().message.contains(QString::fromUtf8(input.message)))
        << input.what << ": " << qPrintable(source.errors().front().message);
    EXPECT_FALSE(source.isValid());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CamletSourceErrors,
    ::testing::Values(
        BadInput{"misspelt field", "Name: A\nCategory: World\nNmae: B\n", 3, "unknown field 'Nmae'"},
        BadInput{"key", "Name: A\nCategory: World\nID: 7\n", 3, "numbered by the table"},
        BadInput{"no colon", "Name: A\nCategory: World\nUpdate 5\n", 3, "expected 'Field: value'"},
        BadInput{"Boolean word", "Name: A\nCategory: World\nBold: yes\n", 3, "bad Boolean 'yes' for Bold"},
        BadInput{"Boolean case", "Name: A\nCategory: World\nFavorites: true\n", 3, "bad Boolean 'true' for Favorites"},
        BadInput{"empty Boolean", "Name: A\nCategory: World\nItalic:\n", 3, "bad Boolean '' for Italic"},
        BadInput{"letters in number", "Name: A\nCategory: World\nUpdate: 12a\n", 3, "bad number '12a' for Update"},
        BadInput{"negative interval", "Name: A\nCategory: World\nUpdate: -5\n", 3, "bad number '-5' for Update"},
        BadInput{"interval too big", "Name: A\nCategory: World\nUpdate: 2147483648\n", 3, "bad number"},
        BadInput{"ICQ with spaces", "Name: A\nCategory: World\nIcq: 12 34\n", 3, "bad number '12 34' for Icq"},
        BadInput{"colour wider than 32 bits", "Name: A\nCategory: World\nColor: 0x1FFFFFFFF\n", 3, "bad number"},
        BadInput{"colour below 32 bits", "Name: A\nCategory: World\nColor: -2147483649\n", 3, "bad number"},
        BadInput{"bare hex prefix", "Name: A\nCategory: World\nColor: 0x\n", 3, "bad number '0x' for Color"},
        BadInput{"unknown category", "Name: A\nCategory: Misc\n", 2, "category 'Misc'"},
        BadInput{"category in wrong case", "Name: A\nCategory: user cams\n", 2, "category 'user cams'"},
        BadInput{"country spelt right", "Name: A\nCategory: World\nCountry: Libyan Arab Jamahiriya\n", 3,
                 "country 'Libyan Arab Jamahiriya'"},
        BadInput{"country in wrong case", "Name: A\nCategory: World\nCountry: germany\n", 3, "country 'germany'"},
        BadInput{"continent", "Name: A\nCategory: World\nContinent: Oceania\n", 3, "continent 'Oceania'"},
        BadInput{"field twice", "Name: A\nCategory: World\nname: B\n", 3,
                 "Name given twice for one camlet (first on line 1)"},
        BadInput{"no name", "\n# a camlet\nCategory: World\nUpdate: 5\n", 3, "camlet without a Name"},
        BadInput{"no category", "Name: A\nUpdate: 5\n", 1, "camlet without a Category"},
        BadInput{"same name twice", "Name: A\nCategory: World\n\n\nName: A\nCategory: Space\n", 5,
                 "camlet 'A' already given on line 1"},
        BadInput{"unknown escape", "Name: A\nCategory: World\nDescription: q\\quoted\n", 3, "unknown escape '\\q'"},
        BadInput{"lone backslash", "Name: A\nCategory: World\nDescription: ends in \\\n", 3, "lone backslash"},
        BadInput{"line numbers count comments and CR LF",
                 "# one\r\n# two\r\n\r\nName: A\r\nCategory: World\r\nUpdate: x\r\n", 6, "bad number 'x' for Update"}),
    [](const ::testing::TestParamInfo<BadInput> &testParam) {
        std::string name = testParam.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(CamletSourceFileTest, collectsEveryProblemRatherThanStoppingAtTheFirst)
{
    const CamletSourceFile source = CamletSourceFile::parse(
        QStringLiteral("Name: A\nCategory: Nowhere\nBold: 1\n\nName: B\nCategory: World\nColour: 255\n"));
    ASSERT_EQ(source.errors().size(), 3u);
    EXPECT_EQ(source.errors()[0].line, 2);
    EXPECT_EQ(source.errors()[1].line, 3);
    EXPECT_EQ(source.errors()[2].line, 7);
}

TEST(CamletSourceFileTest, readsEveryFieldInTableOrderWithDefaultsForOmittedOnes)
{
    const CamletSourceFile source =
        CamletSourceFile::parse(QStringLiteral("# header\n"
                                               "Name:   Harbour  \n"
                                               "PictureURL: http://example.org/cam.jpg?size=large&x=1\n"
                                               "Description: first line\\nsecond: with colon\\\\path\n"
                                               "Update: 0x3C\n"
                                               "Category: User cams\n"
                                               "Continent: Australia & Oceania\n"
                                               "Type: Harbour\n"
                                               "Favorites: True\n"
                                               "Homepage: http://example.org/\n"
                                               "Email: cam@example.org\n"
                                               "ICQ: 12345678\n"
                                               "Country: Cote d'Ivoire\n"
                                               "Ownername: Jo\n"
                                               "Bold: True\n"
                                               "Italic: False\n"
                                               "Underline: True\n"
                                               "Color: 0x80000008\n"
                                               "\n"
                                               "Name: Bare\n"
                                               "Category: Favorites\n"
                                               "Color: -2147483640\n"));
    ASSERT_TRUE(source.isValid()) << qPrintable(source.errors().front().message);
    ASSERT_EQ(source.rows().size(), 2u);

    const auto &full = source.rows()[0];
    EXPECT_EQ(full.line, 2);
    ASSERT_EQ(full.values.size(), CamletRecord::AssignableFieldCount);
    EXPECT_EQ(field(full, CamletRecord::Name), QStringLiteral("Harbour"));
    EXPECT_EQ(field(full, CamletRecord::PictureURL), QStringLiteral("http://example.org/cam.jpg?size=large&x=1"));
    EXPECT_EQ(field(full, CamletRecord::Description), QStringLiteral("first line\nsecond: with colon\\path"));
    EXPECT_EQ(full.values[CamletRecord::Update].toLongLong(), 60);
    EXPECT_EQ(field(full, CamletRecord::Category), QStringLiteral("User cams"));
    EXPECT_EQ(field(full, CamletRecord::Continent), QStringLiteral("Australia & Oceania"));
    EXPECT_TRUE(full.values[CamletRecord::Favorites].toBool());
    EXPECT_EQ(full.values[CamletRecord::Icq].toLongLong(), 12345678);
    EXPECT_EQ(field(full, CamletRecord::Country), QStringLiteral("Cote d'Ivoire"));
    EXPECT_EQ(field(full, CamletRecord::OwnerName), QStringLiteral("Jo"));
    EXPECT_TRUE(full.values[CamletRecord::Bold].toBool());
    EXPECT_FALSE(full.values[CamletRecord::Italic].toBool());
    EXPECT_TRUE(full.values[CamletRecord::Underline].toBool());
    EXPECT_EQ(full.values[CamletRecord::Color].toLongLong(), 0x80000008LL);

    const auto &bare = source.rows()[1];
    EXPECT_EQ(bare.line, 20);
    EXPECT_EQ(field(bare, CamletRecord::PictureURL), QString());
    EXPECT_EQ(field(bare, CamletRecord::Country), QString());
    EXPECT_EQ(bare.values[CamletRecord::Update].toLongLong(), 0);
    EXPECT_EQ(bare.values[CamletRecord::Icq].toLongLong(), 0);
    EXPECT_FALSE(bare.values[CamletRecord::Favorites].toBool());
    EXPECT_FALSE(bare.values[CamletRecord::Bold].toBool());
    EXPECT_EQ(bare.values[CamletRecord::Color].toLongLong(), -2147483640LL);
}

TEST(CamletSourceFileTest, unreadableFileIsAnErrorWithoutALine)
{
    const CamletSourceFile source = CamletSourceFile::read(QStringLiteral("/nonexistent/camlets.txt"));
    ASSERT_EQ(source.errors().size(), 1u);
    EXPECT_EQ(source.errors().front().line, 0);
    EXPECT_TRUE(source.rows().empty());
}

} // namespace
