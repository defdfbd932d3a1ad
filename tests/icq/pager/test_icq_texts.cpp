#include "IcqTexts.h"

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

struct Case
{
    const char *given;
    const char *expected;
};

class InfoLine : public ::testing::TestWithParam<Case>
{
};

TEST_P(InfoLine, quotesTheCaptionAndDoublesItsQuotes)
{
    EXPECT_EQ(IcqTexts::infoLine(QString::fromUtf8(GetParam().given)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Captions, InfoLine,
                         ::testing::Values(Case{"Harbour Cam", "Sending ICQ message to 'Harbour Cam' Camlet owner"},
                                           Case{"Joe's Cam", "Sending ICQ message to 'Joe''s Cam' Camlet owner"},
                                           Case{"'Quoted' '", "Sending ICQ message to '''Quoted'' ''' Camlet owner"},
                                           Case{"", "Sending ICQ message to '' Camlet owner"},
                                           Case{"<b>Bold</b> & \"co\"",
                                                "Sending ICQ message to '<b>Bold</b> & \"co\"' Camlet owner"}));

TEST(SendReport, namesTheRecipientAndTheOutcome)
{
    EXPECT_EQ(IcqTexts::sendReport(QStringLiteral("123456"), true),
              QStringLiteral("ICQ message to 123456 successfully sent"));
    EXPECT_EQ(IcqTexts::sendReport(QStringLiteral("123456"), false),
              QStringLiteral("ICQ message to 123456 doesn't sent"));
    EXPECT_EQ(IcqTexts::sendReport(QString(), true), QStringLiteral("ICQ message to  successfully sent"));
    EXPECT_EQ(IcqTexts::sendReport(QString(), false), QStringLiteral("ICQ message to  doesn't sent"));
}

class MessageBody : public ::testing::TestWithParam<Case>
{
};

TEST_P(MessageBody, separatesLinesByCarriageReturnAndLineFeed)
{
    EXPECT_EQ(IcqTexts::messageBody(QString::fromUtf8(GetParam().given)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, MessageBody,
                         ::testing::Values(Case{"", ""}, Case{"one line", "one line"}, Case{"a\nb", "a\r\nb"},
                                           Case{"a\r\nb", "a\r\nb"}, Case{"a\n\nb\n", "a\r\n\r\nb\r\n"},
                                           Case{"a\u2029b", "a\r\nb"}));

} // namespace
