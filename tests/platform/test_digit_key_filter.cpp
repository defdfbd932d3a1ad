#include "DigitKeyFilter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Typed
{
    char16_t ch;
    bool passes;
};

class DigitKeyFilterCodes : public testing::TestWithParam<Typed>
{
};

TEST_P(DigitKeyFilterCodes, passesDigitsControlsAndTheTopOfTheCodePage)
{
    const Typed t = GetParam();
    EXPECT_EQ(DigitKeyFilter::accepts(QChar(t.ch)), t.passes) << int(t.ch);
}

INSTANTIATE_TEST_SUITE_P(Codes, DigitKeyFilterCodes,
                         testing::Values(Typed{u'0', true}, Typed{u'9', true}, Typed{u'/', false}, Typed{u':', false},
                                         Typed{u' ', false}, Typed{u'a', false}, Typed{u'Z', false}, Typed{u'\b', true},
                                         Typed{0x1F, true}, Typed{0x7F, false}, Typed{0xDF, false}, Typed{0xE0, true},
                                         Typed{0xFF, true}, Typed{0x20AC, false}, // € is 128
                                         Typed{0x0416, false}));                  // not in the page: '?'

TEST(DigitKeyFilter, typedKeysAreFilteredButPastedTextIsNot)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name};
    QApplication app(argc, argv);
    QLineEdit edit;
    DigitKeyFilter::attach(&edit);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("1a2 3"));
    EXPECT_EQ(edit.text(), QStringLiteral("123"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
    edit.insert(QStringLiteral("x4")); // as a paste does
    EXPECT_EQ(edit.text(), QStringLiteral("12x4"));
}

} // namespace
