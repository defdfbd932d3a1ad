#include "Outcome.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <type_traits>

namespace {

Outcome<int> parsed(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return Outcome<int>::failure(QStringLiteral("not a number: ") + text);
    return value;
}

TEST(Outcome, holdsTheValueOrTheTextNeverBoth)
{
    const Outcome<int> good = parsed(QStringLiteral("42"));
    ASSERT_TRUE(good.ok());
    EXPECT_TRUE(bool(good));
    EXPECT_EQ(good.value(), 42);
    EXPECT_EQ(good.error(), QString());

    const Outcome<int> bad = parsed(QStringLiteral("x"));
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(bool(bad));
    EXPECT_EQ(bad.error(), QStringLiteral("not a number: x"));
}

TEST(Outcome, aTextValueIsASuccessAndAnEmptyValueToo)
{
    // A text that is the value must never read as a failure's text.
    const Outcome<QString> named = QStringLiteral("Harbour.jpg");
    ASSERT_TRUE(named.ok());
    EXPECT_EQ(named.value(), QStringLiteral("Harbour.jpg"));
    EXPECT_EQ(named.error(), QString());
    const Outcome<QString> empty = QString();
    EXPECT_TRUE(empty.ok());
    const Outcome<QString> failed = Outcome<QString>::failure(QStringLiteral("no name"));
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QStringLiteral("no name"));
}

TEST(Outcome, theValueCanBeMovedOut)
{
    Outcome<QByteArray> read = QByteArray(1 << 20, 'x');
    const char *data = read.value().constData();
    const QByteArray taken = std::move(read).value();
    EXPECT_EQ(taken.constData(), data) << "moved, not copied";
    EXPECT_EQ(taken.size(), 1 << 20);
}

TEST(Outcome, withoutAValueItIsSuccessOrAText)
{
    const Outcome<void> done = Outcome<void>::success();
    EXPECT_TRUE(done.ok());
    EXPECT_EQ(done.error(), QString());
    const Outcome<void> failed = Outcome<void>::failure(QStringLiteral("disk full"));
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(bool(failed));
    EXPECT_EQ(failed.error(), QStringLiteral("disk full"));
}

// A failure a caller acts on rather than shows: told apart by its value.
enum class Refusal { None, Locked, ReadOnly };

TEST(Outcome, aFailureCanBeAValueOtherThanText)
{
    static_assert(std::is_same_v<Outcome<int>, Outcome<int, QString>>, "the text is the default failure");
    const Outcome<int, Refusal> stored = 3;
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value(), 3);
    EXPECT_EQ(stored.error(), Refusal::None);
    const Outcome<int, Refusal> locked = Outcome<int, Refusal>::failure(Refusal::Locked);
    EXPECT_FALSE(locked.ok());
    EXPECT_EQ(locked.error(), Refusal::Locked);

    const Outcome<void, Refusal> done = Outcome<void, Refusal>::success();
    EXPECT_TRUE(done.ok());
    EXPECT_EQ(done.error(), Refusal::None);
    const Outcome<void, Refusal> refused = Outcome<void, Refusal>::failure(Refusal::ReadOnly);
    EXPECT_FALSE(bool(refused));
    EXPECT_EQ(refused.error(), Refusal::ReadOnly);
}

} // namespace
