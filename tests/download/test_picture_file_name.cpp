#include "PictureFileName.h"
#include "TextChecks.h"

#include <gtest/gtest.h>

namespace {

// 7 May 2001, 09:03:08.045 local time: every field has a single digit or a
// leading zero that must not appear.
QDateTime harbourMoment()
{
    return QDateTime(QDate(2001, 5, 7), QTime(9, 3, 8, 45));
}

// The name made, or an empty text for a mask that makes none.
QString built(const QString &camName, const QDateTime &moment, const QString &mask)
{
    const Outcome<QString> name = PictureFileName::buildPictureFileName(camName, moment, mask);
    return name ? name.value() : QString();
}

struct MaskCase
{
    const char *mask;
    const char *expected;
};

class EveryMask : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(EveryMask, joinsTheFieldsInTheMasksOrder)
{
    const MaskCase c = GetParam();
    EXPECT_EQ(built(QStringLiteral("Harbour Cam"), harbourMoment(), QString::fromLatin1(c.mask)),
              QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    PictureFileName, EveryMask,
    ::testing::Values(MaskCase{"Cam Name__YYYY_MM_DD__HH_MM_SS", "Harbour Cam__2001_5_7__9_3_8.jpg"},
                      // The second name has "__" before the hour, unlike its mask text.
                      MaskCase{"Cam Name__MM_YYYY_DD_HH_MM_SS", "Harbour Cam__5_2001_7__9_3_8.jpg"},
                      MaskCase{"Cam Name__DD_MM_YYYY__HH_MM_SS", "Harbour Cam__7_5_2001__9_3_8.jpg"},
                      MaskCase{"Cam Name__DD_HH_MM_SS_MsMs", "Harbour Cam__7_9_3_8_45.jpg"},
                      MaskCase{"Cam Name__DD_HH_MM_SS", "Harbour Cam__7_9_3_8.jpg"},
                      // Every field zero-padded, so that the names sort.
                      MaskCase{"Cam Name__YYYY_MM_DD_hh_mm_ss", "Harbour Cam__2001_05_07_09_03_08.jpg"}));

TEST(PictureFileName, twoDigitFieldsAreWrittenWhole)
{
    const QDateTime moment(QDate(1999, 12, 31), QTime(23, 59, 58, 999));
    EXPECT_EQ(built(QStringLiteral("X"), moment, QStringLiteral("Cam Name__YYYY_MM_DD__HH_MM_SS")),
              QStringLiteral("X__1999_12_31__23_59_58.jpg"));
    EXPECT_EQ(built(QStringLiteral("X"), moment, QStringLiteral("Cam Name__DD_HH_MM_SS_MsMs")),
              QStringLiteral("X__31_23_59_58_999.jpg"));
    EXPECT_EQ(built(QStringLiteral("X"), moment, QStringLiteral("Cam Name__YYYY_MM_DD_hh_mm_ss")),
              QStringLiteral("X__1999_12_31_23_59_58.jpg"));
}

TEST(PictureFileName, thePaddedMasksNamesSortAsTheirMoments)
{
    // Seconds, minutes, hours, days and months that change their number of
    // digits, and a year that does not.
    const QDateTime moments[] = {
        QDateTime(QDate(2024, 4, 25), QTime(4, 25, 8)),   QDateTime(QDate(2024, 4, 25), QTime(4, 25, 14)),
        QDateTime(QDate(2024, 4, 25), QTime(4, 59, 59)),  QDateTime(QDate(2024, 4, 25), QTime(10, 0, 0)),
        QDateTime(QDate(2024, 4, 30), QTime(23, 59, 59)), QDateTime(QDate(2024, 10, 1), QTime(0, 0, 0)),
        QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)),
    };
    QStringList names;
    for (const QDateTime &moment : moments)
        names << built(QStringLiteral("Cam"), moment, QStringLiteral("Cam Name__YYYY_MM_DD_hh_mm_ss"));
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(sorted, names);
}

TEST(PictureFileName, midnightAndZeroMillisecondsAreZeroNotEmpty)
{
    const QDateTime moment(QDate(2024, 1, 1), QTime(0, 0, 0, 0));
    EXPECT_EQ(built(QStringLiteral("X"), moment, QStringLiteral("Cam Name__DD_HH_MM_SS_MsMs")),
              QStringLiteral("X__1_0_0_0_0.jpg"));
}

struct CleanCase
{
    const char *name;
    const char *cleaned;
};

class Cleaning : public ::testing::TestWithParam<CleanCase>
{
};

TEST_P(Cleaning, replacesTheEightCharactersOnly)
{
    EXPECT_EQ(PictureFileName::cleanName(QString::fromUtf8(GetParam().name)), QString::fromUtf8(GetParam().cleaned));
}

INSTANTIATE_TEST_SUITE_P(PictureFileName, Cleaning,
                         ::testing::Values(CleanCase{"Pier: East/West \"Live\"", "Pier- East-West -Live-"},
                                           CleanCase{"Joe's", "Joe-s"}, CleanCase{"a\\b*c|d?e", "a-b-c-d-e"},
                                           CleanCase{"/\\*|?:\"'", "--------"},
                                           // Characters a Windows file system refuses too, but not in the eight.
                                           CleanCase{"<Top> Cam.  ~ #1", "<Top> Cam.  ~ #1"},
                                           CleanCase{"Zürich Großmünster", "Zürich Großmünster"}, CleanCase{"", ""}));

TEST(PictureFileName, cleanedNameGoesIntoTheFileName)
{
    EXPECT_EQ(
        built(QStringLiteral("Pier: East/West \"Live\""), harbourMoment(), QStringLiteral("Cam Name__DD_HH_MM_SS")),
        QStringLiteral("Pier- East-West -Live-__7_9_3_8.jpg"));
}

TEST(PictureFileName, unknownEmptyOrOtherCaseMaskGivesNoName)
{
    for (const char *mask : {"", "Cam Name", "YYYY_MM_DD", "cam name__DD_HH_MM_SS", "CAM NAME__DD_MM_YYYY__HH_MM_SS",
                             "Cam Name__DD_HH_MM_SS ", "Cam Name__dd_hh_mm_ss", "Cam Name__yyyy_mm_dd_hh_mm_ss"}) {
        const Outcome<QString> name =
            PictureFileName::buildPictureFileName(QStringLiteral("Harbour Cam"), harbourMoment(), QLatin1String(mask));
        EXPECT_FALSE(name.ok()) << mask;
        EXPECT_EQ(name.error(), QStringLiteral("Cannot create the picture file: the file-name mask \"%1\" is none of "
                                               "the file-name masks; choose one in the preferences")
                                    .arg(QLatin1String(mask)));
    }
}

TEST(PictureFileName, theMasksAreKnownInTheirOrder)
{
    const QStringList &masks = PictureFileName::maskTexts();
    ASSERT_EQ(masks.size(), 6);
    EXPECT_EQ(masks.at(5), QStringLiteral("Cam Name__YYYY_MM_DD_hh_mm_ss"));
    EXPECT_EQ(masks.at(2), QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"));
    for (const QString &mask : masks)
        EXPECT_FALSE(built(QStringLiteral("C"), harbourMoment(), mask).isEmpty()) << mask.toStdString();
}

TEST(PictureFileName, sameSecondGivesSameNameExceptWithMilliseconds)
{
    const QDateTime a(QDate(2001, 5, 7), QTime(9, 3, 8, 10));
    const QDateTime b(QDate(2001, 5, 7), QTime(9, 3, 8, 900));
    for (const QString &mask : PictureFileName::maskTexts()) {
        const bool withMs = mask.endsWith(QLatin1String("MsMs"));
        EXPECT_EQ(built(QStringLiteral("C"), a, mask) == built(QStringLiteral("C"), b, mask), !withMs)
            << mask.toStdString();
    }
}

// Names the file system cannot take whole: the name gives way at a whole
// character, the date and time stay, and the result is a file name.
struct LongCase
{
    const char *what;
    QString name;
};

TEST(PictureFileName, namesAreCutToTheFileSystemsLimitAtAWholeCharacterAndLoseNul)
{
    const QString e = QString::fromUtf8("e\xCC\x81");                           // e and a combining acute accent
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"); // two code points, one flag
    const LongCase cases[] = {
        {"ascii", QString(300, u'a')},
        {"two-byte", QString(200, QChar(0xE9))},
        {"three-byte", QString(100, QChar(0x6C34))},
        {"four-byte", QString::fromUtf8("\xF0\x9F\x93\xB7").repeated(80)},
        {"accents", e.repeated(100)},
        {"flags", flag.repeated(40)},
        {"odd start", QStringLiteral("ab") + flag.repeated(40)},
        {"megabyte", QString(1 << 20, u'x')},
        {"nul", QStringLiteral("Harbour") + QChar(u'\0') + QStringLiteral("Cam")},
        {"nul and long", (QStringLiteral("ab") + QChar(u'\0')).repeated(200)},
    };
    for (const LongCase &c : cases) {
        for (const QString &mask : PictureFileName::maskTexts()) {
            SCOPED_TRACE(std::string(c.what) + " / " + mask.toStdString());
            const QString suffix = built(QStringLiteral("X"), harbourMoment(), mask).mid(1);
            const QString made = built(c.name, harbourMoment(), mask);
            ASSERT_TRUE(made.endsWith(suffix)) << made.right(40).toStdString();
            const QString name = made.chopped(suffix.size());
            const QString whole = PictureFileName::cleanName(c.name).remove(QChar(u'\0'));
            EXPECT_LE(made.toUtf8().size(), PictureFileName::MaxFileNameBytes);
            EXPECT_FALSE(made.contains(QChar(u'\0')));
            EXPECT_FALSE(hasLoneSurrogate(made));
            EXPECT_TRUE(whole.startsWith(name));
            // Cut no more than one whole character (at most 8 UTF-8 bytes here) short.
            if (name.size() < whole.size()) {
                EXPECT_GT(made.toUtf8().size(), PictureFileName::MaxFileNameBytes - 8);
            }
            // A combining accent is never left without its letter, nor a flag halved.
            EXPECT_FALSE(name.endsWith(u'e') && whole.mid(name.size()).startsWith(QChar(0x0301)));
            EXPECT_EQ(name.count(QString::fromUtf8("\xF0\x9F\x87\xA9")),
                      name.count(QString::fromUtf8("\xF0\x9F\x87\xAA")));
        }
    }
    // A name that fits stays as it was.
    EXPECT_EQ(built(QString(200, u'a'), harbourMoment(), QStringLiteral("Cam Name__DD_HH_MM_SS")),
              QString(200, u'a') + QStringLiteral("__7_9_3_8.jpg"));
}

} // namespace
