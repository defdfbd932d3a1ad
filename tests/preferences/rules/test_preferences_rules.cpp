#include "PreferencesRules.h"

#include <gtest/gtest.h>

namespace {

const char *const DefaultMask = "Cam Name__DD_MM_YYYY__HH_MM_SS";

TEST(PreferencesMasks, theListHoldsTheMasksInTheirOrder)
{
    EXPECT_EQ(
        PreferencesRules::masks(),
        QStringList({QStringLiteral("Cam Name__YYYY_MM_DD__HH_MM_SS"), QStringLiteral("Cam Name__MM_YYYY_DD_HH_MM_SS"),
                     QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"), QStringLiteral("Cam Name__DD_HH_MM_SS_MsMs"),
                     QStringLiteral("Cam Name__DD_HH_MM_SS"), QStringLiteral("Cam Name__YYYY_MM_DD_hh_mm_ss")}));
    EXPECT_EQ(PreferencesRules::defaultMask(), QString::fromLatin1(DefaultMask));
}

struct StoredMask
{
    const char *stored;
    int row;
};

class MaskSelection : public testing::TestWithParam<StoredMask>
{
};

TEST_P(MaskSelection, aStoredMaskSelectsItsRowWithoutRegardToCase)
{
    EXPECT_EQ(PreferencesRules::maskIndex(QString::fromLatin1(GetParam().stored)), GetParam().row) << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(
    Stored, MaskSelection,
    testing::Values(StoredMask{"Cam Name__YYYY_MM_DD__HH_MM_SS", 0}, StoredMask{"Cam Name__MM_YYYY_DD_HH_MM_SS", 1},
                    StoredMask{"Cam Name__DD_MM_YYYY__HH_MM_SS", 2}, StoredMask{"Cam Name__DD_HH_MM_SS_MsMs", 3},
                    StoredMask{"Cam Name__DD_HH_MM_SS", 4}, StoredMask{"Cam Name__YYYY_MM_DD_hh_mm_ss", 5},
                    StoredMask{"CAM NAME__DD_HH_MM_SS_MSMS", 3}, StoredMask{"cam name__yyyy_mm_dd__hh_mm_ss", 0},
                    StoredMask{"", -1}, StoredMask{"Cam Name__DD_MM_YYYY", -1},
                    StoredMask{" Cam Name__DD_HH_MM_SS", -1}, StoredMask{"Cam Name__DD_HH_MM_SS ", -1},
                    StoredMask{"World", -1}));

struct Selection
{
    int row;
    const char *stored;
};

class MaskStored : public testing::TestWithParam<Selection>
{
};

TEST_P(MaskStored, okStoresTheSelectedMaskOrTheDefault)
{
    EXPECT_EQ(PreferencesRules::maskToStore(GetParam().row), QString::fromLatin1(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(Rows, MaskStored,
                         testing::Values(Selection{-1, DefaultMask}, Selection{0, "Cam Name__YYYY_MM_DD__HH_MM_SS"},
                                         Selection{2, DefaultMask}, Selection{4, "Cam Name__DD_HH_MM_SS"},
                                         Selection{5, "Cam Name__YYYY_MM_DD_hh_mm_ss"}, Selection{6, DefaultMask}));

struct Folder
{
    const char *field;
    const char *programFolder;
    const char *stored;
};

class AutosaveFolder : public testing::TestWithParam<Folder>
{
};

TEST_P(AutosaveFolder, anEmptyFieldStoresWebCamsImagesInTheProgramFolder)
{
    const Folder f = GetParam();
    EXPECT_EQ(PreferencesRules::directoryToStore(QString::fromUtf8(f.field), QString::fromUtf8(f.programFolder)),
              QString::fromUtf8(f.stored));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, AutosaveFolder,
    testing::Values(Folder{"", "/opt/Glimmerscope/", "/opt/Glimmerscope/WebCams Images"},
                    Folder{"", "/opt/Glimmerscope", "/opt/Glimmerscope/WebCams Images"},
                    Folder{"", "/home/ann/Glimmer scope/", "/home/ann/Glimmer scope/WebCams Images"},
                    Folder{"/home/ann/Pictures", "/opt/Glimmerscope/", "/home/ann/Pictures"},
                    Folder{" ", "/opt/Glimmerscope/", " "}, // stored as typed: nothing is validated
                    Folder{"relative/pics", "/opt/Glimmerscope/", "relative/pics"}));

TEST(PreferencesSound, theFileChooserStartsInTheProgramsSoundFolder)
{
    EXPECT_EQ(PreferencesRules::soundFolder(QStringLiteral("/opt/Glimmerscope/")),
              QStringLiteral("/opt/Glimmerscope/Sound"));
}

TEST(PreferencesTooLong, onlyATextLongerThanALineFieldHoldsIsLockedAndItIsShownShortOnOneLine)
{
    const int limit = PreferencesRules::LineBoxLimit;
    EXPECT_FALSE(PreferencesRules::tooLongToEdit(QString(limit, u'a')));
    EXPECT_TRUE(PreferencesRules::tooLongToEdit(QString(limit + 1, u'a')));
    const QString shown = PreferencesRules::shortened(QStringLiteral("/sounds/\n") + QString(1 << 20, u'w'));
    EXPECT_LE(shown.size(), 201);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/sounds/ w")));
    const QString note =
        PreferencesRules::tooLongNote(QStringList{PreferencesRules::fieldCaption(QStringLiteral("Name")),
                                                  PreferencesRules::fieldCaption(QStringLiteral("WavFile"))});
    EXPECT_TRUE(note.startsWith(QStringLiteral("Too long to edit here: Name, Sound file."))) << note.toStdString();
}

} // namespace
