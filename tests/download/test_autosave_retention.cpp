#include "AutosaveRetention.h"
#include "PictureFileName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Limits = AutosaveRetention::Limits;
using Entry = AutosaveRetention::Entry;

const QDateTime Now(QDate(2024, 6, 30), QTime(12, 0, 0));
constexpr qint64 MB = 1'000'000;

// A file of the folder: its name, its age in hours and its size in MB.
struct File
{
    const char *name;
    int hoursOld;
    qint64 megabytes;
};

std::vector<Entry> folder(std::initializer_list<File> files)
{
    std::vector<Entry> entries;
    for (const File &f : files)
        entries.push_back({QString::fromUtf8(f.name), Now.addSecs(-3600 * qint64(f.hoursOld)), f.megabytes * MB});
    return entries;
}

struct RetentionCase
{
    const char *what;
    std::vector<Entry> entries;
    Limits limits;
    const char *keep;
    QStringList removed; // in the order they go: oldest first
};

class Retention : public testing::TestWithParam<RetentionCase>
{
};

TEST_P(Retention, removesTheOldestOwnPicturesOnly)
{
    const RetentionCase &c = GetParam();
    EXPECT_EQ(AutosaveRetention::toRemove(c.entries, Now, c.limits, QString::fromUtf8(c.keep)), c.removed) << c.what;
}

// One folder of every kind of name: the program's pictures under each mask
// (one camlet's name holds "__" and digits itself), a picture the user saved
// under another name, notes, a half-written part and look-alikes.
std::vector<Entry> mixedFolder()
{
    return folder({
        {"Harbour Cam__7_5_2001__9_3_8.jpg", 24 * 40, 2},  // third mask, 40 days
        {"Harbour Cam__2001_5_7__9_3_9.jpg", 24 * 35, 2},  // first mask, 35 days
        {"Pier__5_2001_7__9_3_8.jpg", 24 * 20, 2},         // second mask
        {"Pier__7_9_3_8_45.jpg", 24 * 10, 2},              // fourth mask
        {"Pier__7_9_3_8.jpg", 24 * 5, 2},                  // fifth mask
        {"Cam__2024_06_29_23_59_58.jpg", 12, 2},           // the padded mask
        {"Cam__1_2__2024_06_30_11_00_00.jpg", 1, 2},       // a name with "__" and digits
        {"my holiday.jpg", 24 * 400, 50},                  // the user's own
        {"notes__1_2_3_4.txt", 24 * 400, 50},              // not a picture of ours
        {"Pier__7_9_3_8.jpg.bak", 24 * 400, 50},           // a copy the user made
        {".Pier__7_9_3_8.jpg.0a1b2c3d.part", 24 * 400, 1}, // a write under way
        {"Pier__7_9_3.jpg", 24 * 400, 1},                  // one field short
        {"Pier__7_9_3_8_1234.jpg", 24 * 400, 1},           // milliseconds never have four digits
        {"Pier__7_9_3_8.JPG", 24 * 400, 1},                // never written in capitals
        {"Pier__7_x_3_8.jpg", 24 * 400, 1},
    });
}

INSTANTIATE_TEST_SUITE_P(
    AutosaveRetention, Retention,
    testing::Values(
        RetentionCase{"no bound removes nothing", mixedFolder(), {}, "", {}},
        RetentionCase{
            "older than 30 days",
            mixedFolder(),
            {30, 0},
            "",
            {QStringLiteral("Harbour Cam__7_5_2001__9_3_8.jpg"), QStringLiteral("Harbour Cam__2001_5_7__9_3_9.jpg")}},
        RetentionCase{"older than 1 day, the newest two stay",
                      mixedFolder(),
                      {1, 0},
                      "",
                      {QStringLiteral("Harbour Cam__7_5_2001__9_3_8.jpg"),
                       QStringLiteral("Harbour Cam__2001_5_7__9_3_9.jpg"), QStringLiteral("Pier__5_2001_7__9_3_8.jpg"),
                       QStringLiteral("Pier__7_9_3_8_45.jpg"), QStringLiteral("Pier__7_9_3_8.jpg")}},
        // Seven own pictures of 2 MB: 14 MB; foreign files do not count.
        RetentionCase{"at most 9 MB: the oldest three go",
                      mixedFolder(),
                      {0, 9 * MB},
                      "",
                      {QStringLiteral("Harbour Cam__7_5_2001__9_3_8.jpg"),
                       QStringLiteral("Harbour Cam__2001_5_7__9_3_9.jpg"),
                       QStringLiteral("Pier__5_2001_7__9_3_8.jpg")}},
        RetentionCase{"exactly at the bound stays", mixedFolder(), {0, 14 * MB}, "", {}},
        RetentionCase{"both bounds: age first, then size",
                      mixedFolder(),
                      {30, 7 * MB},
                      "",
                      {QStringLiteral("Harbour Cam__7_5_2001__9_3_8.jpg"),
                       QStringLiteral("Harbour Cam__2001_5_7__9_3_9.jpg"), QStringLiteral("Pier__5_2001_7__9_3_8.jpg"),
                       QStringLiteral("Pier__7_9_3_8_45.jpg")}},
        RetentionCase{"the picture just saved stays, however large",
                      folder({{"A__1_2_3_4.jpg", 3, 1}, {"A__1_2_3_5.jpg", 2, 1}, {"A__1_2_3_6.jpg", 0, 30}}),
                      {0, 10 * MB},
                      "A__1_2_3_6.jpg",
                      {QStringLiteral("A__1_2_3_4.jpg"), QStringLiteral("A__1_2_3_5.jpg")}},
        RetentionCase{"the picture just saved stays even when its clock was wrong",
                      folder({{"A__1_2_3_4.jpg", 24 * 90, 1}, {"A__1_2_3_5.jpg", 24 * 100, 1}}),
                      {30, 0},
                      "A__1_2_3_5.jpg",
                      {QStringLiteral("A__1_2_3_4.jpg")}},
        RetentionCase{"equal times go by name, whatever the listing's order",
                      folder({{"B__1_2_3_4.jpg", 5, 1}, {"A__1_2_3_4.jpg", 5, 1}, {"C__1_2_3_4.jpg", 1, 1}}),
                      {0, 2 * MB},
                      "",
                      {QStringLiteral("A__1_2_3_4.jpg")}},
        RetentionCase{"only foreign files: nothing", folder({{"x.jpg", 24 * 999, 999}}), {1, 1 * MB}, "", {}}));

TEST(AutosaveRetention, everyMaskGivesAnOwnName)
{
    const QDateTime moments[] = {QDateTime(QDate(2001, 5, 7), QTime(9, 3, 8, 45)),
                                 QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 999))};
    for (const QString &mask : PictureFileName::maskTexts()) {
        for (const QDateTime &moment : moments) {
            for (const QString &camlet : {QStringLiteral("Harbour Cam"), QString(), QStringLiteral("A__1_2")}) {
                const Outcome<QString> name = PictureFileName::buildPictureFileName(camlet, moment, mask);
                ASSERT_TRUE(name.ok());
                EXPECT_TRUE(AutosaveRetention::isOwnName(name.value())) << name.value().toStdString();
            }
        }
    }
}

struct LimitCase
{
    const char *days;
    const char *megabytes;
    qint64 maxAgeDays;
    qint64 maxBytes;
};

class StoredLimits : public testing::TestWithParam<LimitCase>
{
};

TEST_P(StoredLimits, readAsBoundsOrNone)
{
    const LimitCase &c = GetParam();
    const Limits limits = AutosaveRetention::limits(QString::fromLatin1(c.days), QString::fromLatin1(c.megabytes));
    EXPECT_EQ(limits.maxAgeDays, c.maxAgeDays) << c.days;
    EXPECT_EQ(limits.maxBytes, c.maxBytes) << c.megabytes;
}

INSTANTIATE_TEST_SUITE_P(
    AutosaveRetention, StoredLimits,
    testing::Values(LimitCase{"30", "1000", 30, 1000 * MB}, LimitCase{"", "", 0, 0}, LimitCase{"0", "0", 0, 0},
                    LimitCase{" 7 ", "-5", 7, 0}, LimitCase{"1e3", "12abc", 0, 0},
                    // Beyond any folder, and beyond 64 bits: the largest bound, no overflow.
                    LimitCase{"99999999999999999999999", "9223372036854775807", 1'000'000, (qint64(1) << 30) * MB}));

TEST(AutosaveRetention, aFolderLosesItsOldestOwnPicturesAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime now = QDateTime::currentDateTime();
    auto make = [&](const QString &name, int daysOld, int bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
        file.flush(); // a later flush would set the time anew
        ASSERT_TRUE(file.setFileTime(now.addDays(-daysOld), QFileDevice::FileModificationTime));
    };
    make(QStringLiteral("Cam__1_2_3_4.jpg"), 50, 10);
    make(QStringLiteral("Cam__1_2_3_5.jpg"), 40, 10);
    make(QStringLiteral("Cam__1_2_3_6.jpg"), 1, 10);
    make(QStringLiteral("holiday.jpg"), 500, 10);
    QDir(dir.path()).mkdir(QStringLiteral("Old__1_2_3_4.jpg")); // a folder of our shape
    make(QStringLiteral("target.bin"), 500, 10);
    // A link of our shape: the file it points at is not the folder's to remove.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("target.bin")), dir.filePath(QStringLiteral("Ln__1_2_3_4.jpg"))));

    const auto unremoved = AutosaveRetention::apply(dir.path(), {30, 0}, QStringLiteral("Cam__1_2_3_6.jpg"));
    ASSERT_TRUE(unremoved.empty()) << unremoved.front().text.toStdString();
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("Cam__1_2_3_6.jpg"), QStringLiteral("Ln__1_2_3_4.jpg"),
                                 QStringLiteral("Old__1_2_3_4.jpg"), QStringLiteral("holiday.jpg"),
                                 QStringLiteral("target.bin")}));
}

} // namespace
