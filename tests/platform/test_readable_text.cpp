#include "ReadableText.h"
#include "TextChecks.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadableText, shortTextsStayAndLongOnesKeepBothEnds)
{
    EXPECT_EQ(ReadableText::cut(QStringLiteral("/tmp/a.wav"), 10), QStringLiteral("/tmp/a.wav"));
    EXPECT_EQ(ReadableText::cut(QStringLiteral("/home/user/long/folder/a.wav"), 11),
              QStringLiteral("/home") + QChar(0x2026) + QStringLiteral("a.wav"));
    EXPECT_EQ(ReadableText::cut(QString(1'000'000, u'x')).size(), ReadableText::DefaultMaxChars);
    EXPECT_EQ(ReadableText::cut(QStringLiteral("abc"), 1), QString(QChar(0x2026)));
    EXPECT_EQ(ReadableText::cut(QStringLiteral("abc"), 0), QString());
}

TEST(ReadableText, neverSplitsACharacterOutsideTheBasicPlane)
{
    // U+1F600 is two UTF-16 units; every cut position lands in or beside one.
    QString emoji;
    for (int i = 0; i < 50; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const QString &text : {emoji, QStringLiteral("a") + emoji, emoji + QStringLiteral("b")}) {
        for (qsizetype max = 2; max < 30; ++max) {
            const QString cut = ReadableText::cut(text, max);
            EXPECT_LE(cut.size(), max);
            EXPECT_GE(cut.size(), max - 2);
            EXPECT_FALSE(hasLoneSurrogate(cut)) << max;
        }
    }
}

} // namespace
