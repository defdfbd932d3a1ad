#include "CheckWindowRules.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using CamletHealth::Status;
using namespace CheckWindowRules;

TEST(CheckWindowRules, theFiltersKeepFailuresAndUnchangedPicturesApart)
{
    const Filter none{}, failed{true, false}, unchanged{false, true}, both{true, true};
    struct Case
    {
        Status status;
        bool none, failed, unchanged, both;
    };
    for (const Case &c : {
             Case{Status::Ok, true, false, false, false},
             Case{Status::Unchanged, true, false, true, true},
             Case{Status::NotJpeg, true, true, false, true},
             Case{Status::HttpError, true, true, false, true},
             Case{Status::Unreachable, true, true, false, true},
             Case{Status::Timeout, true, true, false, true},
             Case{Status::TlsError, true, true, false, true},
             Case{Status::TooLarge, true, true, false, true},
         }) {
        const QString word = CamletHealth::word(c.status);
        SCOPED_TRACE(word.toStdString());
        EXPECT_EQ(shown(c.status, none), c.none);
        EXPECT_EQ(shown(c.status, failed), c.failed);
        EXPECT_EQ(shown(c.status, unchanged), c.unchanged);
        EXPECT_EQ(shown(c.status, both), c.both);
        // The window filters by the pattern: it agrees with the rule, whole words only.
        for (const Filter &f : {none, failed, unchanged, both}) {
            const QRegularExpression pattern(shownPattern(f));
            EXPECT_EQ(pattern.match(word).hasMatch(), shown(c.status, f));
            EXPECT_FALSE(pattern.match(word + QStringLiteral("x")).hasMatch());
        }
    }
}

TEST(CheckWindowRules, timeLeftFollowsTheBusiestHostAndAdmitsAStall)
{
    struct Case
    {
        const char *what;
        std::map<QString, int> waiting;
        int perHost, parallel;
        qint64 answeredMs;
        int answered;
        qint64 since;
        std::optional<qint64> left;
    };
    const std::map<QString, int> spread{{QStringLiteral("a"), 10}, {QStringLiteral("b"), 10}};
    for (const Case &c : {
             Case{"before the first answer", spread, 2, 16, 0, 0, 0, std::nullopt},
             // 20 waiting over 2 hosts at 2 each: 5 rounds of 1 s.
             Case{"two hosts", spread, 2, 16, 4000, 4, 0, 5000},
             Case{"the clock runs down", spread, 2, 16, 4000, 4, 1500, 3500},
             // The total limit binds when it is the narrower.
             Case{"few in all", spread, 20, 4, 4000, 4, 0, 5000},
             // One host holds the rest: its limit alone counts, however many other hosts there were.
             Case{"one busy host", {{QStringLiteral("a"), 9}}, 2, 16, 2000, 20, 0, 500},
             // A 30-s stall on the last camlet: no small number, no number at all.
             Case{"stalled", {{QStringLiteral("a"), 1}}, 2, 16, 2000, 20, 30000, std::nullopt},
             Case{"all answered", {}, 2, 16, 2000, 20, 0, std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        Pace pace;
        pace.waitingPerHost = c.waiting;
        pace.perHost = c.perHost;
        pace.parallel = c.parallel;
        pace.answeredMs = c.answeredMs;
        pace.answered = c.answered;
        pace.sinceLastAnswerMs = c.since;
        EXPECT_EQ(leftMs(pace), c.left);
    }
}

TEST(CheckWindowRules, theProgressLineAndTheEndSayWhatTheCommandLineSays)
{
    EXPECT_EQ(progress(0, 40, 3000, std::nullopt), QStringLiteral("0 / 40, 0:03 so far"));
    EXPECT_EQ(progress(12, 40, 7000, 16000), QStringLiteral("12 / 40, 0:07 so far, about 0:16 left"));
    // Rounded up: never "0:00 left" while work remains.
    EXPECT_EQ(progress(39, 40, 7000, 1), QStringLiteral("39 / 40, 0:07 so far, about 0:01 left"));
    EXPECT_EQ(progress(39, 40, 37000, std::nullopt), QStringLiteral("39 / 40, 0:37 so far, waiting for slow servers"));
    EXPECT_EQ(progress(40, 40, 3723000, std::nullopt), QStringLiteral("40 / 40, 1:02:03 so far"));

    EXPECT_EQ(summary(3, 12345, {{Status::Ok, 1}, {Status::Unreachable, 2}, {Status::Timeout, 0}}),
              QStringLiteral("3 camlets checked in 12.3 s: 1 ok, 2 unreachable"));
    EXPECT_EQ(summary(1, 400, {{Status::Unchanged, 1}}), QStringLiteral("1 camlet checked in 0.4 s: 1 unchanged"));
    EXPECT_EQ(summary(0, 0, {}), QStringLiteral("0 camlets checked in 0.0 s: none"));
}

TEST(CheckWindowRules, cellsShowNoEmptySizeAndCategoriesAsTheButtonsNameThem)
{
    EXPECT_EQ(pictureSize(QSize(640, 480)), QStringLiteral("640 \u00d7 480"));
    for (const QSize none : {QSize(), QSize(0, 0), QSize(640, 0)})
        EXPECT_EQ(pictureSize(none), QString());

    EXPECT_EQ(categoryCaption(QStringLiteral("User cams")), QStringLiteral("User Cams"));
    EXPECT_EQ(categoryCaption(QStringLiteral("world")), QStringLiteral("World"));
    EXPECT_EQ(categoryCaption(QStringLiteral("Gardens")), QStringLiteral("Gardens"));

    const std::optional<QString> whole;
    EXPECT_FALSE(movedRowsLeave(whole, QStringLiteral("Space")));
    EXPECT_TRUE(movedRowsLeave(QStringLiteral("World"), QStringLiteral("Space")));
    EXPECT_FALSE(movedRowsLeave(QStringLiteral("User Cams"), QStringLiteral("User Cams")));
    // Favorites lists by its flag, which a move keeps.
    EXPECT_FALSE(movedRowsLeave(QStringLiteral("Favorites"), QStringLiteral("Space")));
}

} // namespace
