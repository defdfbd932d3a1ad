#include "DisplayAddress.h"
#include "DisplayText.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace std::string_view_literals;

struct Shown
{
    const char *what;
    QString stored;
    QString oneLine;
    QString lines;
};

void PrintTo(const Shown &c, std::ostream *os)
{
    *os << c.what;
}

// Spelt as a view so that an embedded NUL is part of the text.
QString u(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

class DisplayTextCases : public testing::TestWithParam<Shown>
{
};

TEST_P(DisplayTextCases, dropsControlsAndBidiOverridesAndKeepsEverythingElse)
{
    const Shown &c = GetParam();
    EXPECT_EQ(DisplayText::forDisplay(c.stored), c.oneLine);
    EXPECT_EQ(DisplayText::forDisplayLines(c.stored), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayTextCases,
    testing::Values(Shown{"plain", QStringLiteral("Harbour cam"), QStringLiteral("Harbour cam"),
                          QStringLiteral("Harbour cam")},
                    Shown{"empty", QString(), QString(), QString()},
                    Shown{"escape sequence and bell", u(u"\x1b[31mRed\x07 cam"sv), QStringLiteral("[31mRed cam"),
                          QStringLiteral("[31mRed cam")},
                    Shown{"NUL, DEL and C1 controls", u(u"a\u0000b\u007fc\u0080d\u009be\u009f"sv),
                          QStringLiteral("abcde"), QStringLiteral("abcde")},
                    Shown{"right-to-left override hides a program", u(u"holiday\u202Egpj.exe"sv),
                          QStringLiteral("holidaygpj.exe"), QStringLiteral("holidaygpj.exe")},
                    Shown{"every embedding, override and isolate",
                          u(u"\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee\u2066f\u2067g\u2068h\u2069"sv),
                          QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh")},
                    Shown{"marks and joiners stay", u(u"\u200Fa\u200Eb\u200Dc"sv), u(u"\u200Fa\u200Eb\u200Dc"sv),
                          u(u"\u200Fa\u200Eb\u200Dc"sv)},
                    Shown{"right-to-left letters stay", u(u"\u05E9\u05DC\u05D5\u05DD cam"sv),
                          u(u"\u05E9\u05DC\u05D5\u05DD cam"sv), u(u"\u05E9\u05DC\u05D5\u05DD cam"sv)},
                    Shown{"line breaks of every kind", u(u"one\r\ntwo\rthree\nfour\u2028five\u2029six\u0085seven"sv),
                          QStringLiteral("one two three four five six seven"),
                          QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven")},
                    Shown{"tabs", QStringLiteral("a\tb"), QStringLiteral("a b"), QStringLiteral("a b")},
                    Shown{"letters beyond the basic plane", u(u"cam \U0001F600"sv), u(u"cam \U0001F600"sv),
                          u(u"cam \U0001F600"sv)}));

TEST(DisplayText, aLongTextIsCutWithAnEllipsisWithoutSplittingACharacter)
{
    const QString huge(1 << 20, u'x');
    const QString shown = DisplayText::forDisplay(huge);
    EXPECT_EQ(shown.size(), DisplayText::MaxLength + 1);
    EXPECT_TRUE(shown.endsWith(QChar(u'\u2026')));
    EXPECT_EQ(DisplayText::forDisplay(QString(DisplayText::MaxLength, u'x')), QString(DisplayText::MaxLength, u'x'));

    // A pair that would straddle the cut goes whole.
    const QString pairs = QString(9, u'x') + u(u"\U0001F600\U0001F600"sv);
    const QString cut = DisplayText::forDisplay(pairs, 10);
    EXPECT_EQ(cut, QString(9, u'x') + QChar(u'\u2026'));
    // Dropped characters do not count towards the length.
    EXPECT_EQ(DisplayText::forDisplay(QString(50, u'\x07') + QStringLiteral("abc"), 3), QStringLiteral("abc"));
}

} // namespace

namespace {

struct Masked
{
    const char *what;
    QString stored;
    QString shown;
};

void PrintTo(const Masked &c, std::ostream *os)
{
    *os << c.what;
}

class AddressMasks : public testing::TestWithParam<Masked>
{
};

// Whatever the address, the bytes the request would send as the password
// never show, and everything else shows as stored.
TEST_P(AddressMasks, hidesThePasswordAndKeepsTheRest)
{
    const Masked &c = GetParam();
    EXPECT_EQ(DisplayText::address(c.stored), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressMasks,
    testing::Values(
        Masked{"user and password", QStringLiteral("http://camuser:s3cret@cam.example/snap.jpg"),
               QStringLiteral("http://camuser:\u2022\u2022\u2022@cam.example/snap.jpg")},
        Masked{"https with a port", QStringLiteral("HTTPS://camuser:s3cret@10.0.0.9:8443/a?b=c"),
               QStringLiteral("HTTPS://camuser:\u2022\u2022\u2022@10.0.0.9:8443/a?b=c")},
        Masked{"no user-info", QStringLiteral("http://cam.example/a@b:c"), QStringLiteral("http://cam.example/a@b:c")},
        Masked{"a user without a password", QStringLiteral("http://camuser@cam.example/"),
               QStringLiteral("http://camuser@cam.example/")},
        Masked{"an empty password", QStringLiteral("http://camuser:@cam.example/"),
               QStringLiteral("http://camuser:@cam.example/")},
        Masked{"a password without a user", QStringLiteral("http://:s3cret@cam.example/"),
               QStringLiteral("http://:\u2022\u2022\u2022@cam.example/")},
        Masked{"'@' and ':' inside the password", QStringLiteral("http://cam:p@ss:w@rd@[::1]:81/x"),
               QStringLiteral("http://cam:\u2022\u2022\u2022@[::1]:81/x")},
        Masked{"a blank inside the password", QStringLiteral("http://cam:my secret@host/x"),
               QStringLiteral("http://cam:\u2022\u2022\u2022@host/x")},
        Masked{"'@' in the query is no user-info", QStringLiteral("http://host/cgi?user=a:b@c"),
               QStringLiteral("http://host/cgi?user=a:b@c")},
        Masked{"the authority ends at the query", QStringLiteral("http://cam:s3cret@host?x=1@2"),
               QStringLiteral("http://cam:\u2022\u2022\u2022@host?x=1@2")},
        Masked{"every address of a text", QStringLiteral("from http://a:one@h1/x to\thttp://b:two@h2:8080 failed"),
               QStringLiteral("from http://a:\u2022\u2022\u2022@h1/x to\thttp://b:\u2022\u2022\u2022@h2:8080 failed")},
        Masked{"not an address", QStringLiteral("Harbour cam: 10:30@noon"), QStringLiteral("Harbour cam: 10:30@noon")},
        Masked{"empty", QString(), QString()}));

} // namespace
