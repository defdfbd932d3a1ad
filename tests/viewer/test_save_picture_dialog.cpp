#include "SavePictureDialog.h"

#include "ScopedSeam.h"
#include "TestApplication.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

struct Case
{
    const char *chosen;
    const char *written;
};

class DefaultExtension : public ::testing::TestWithParam<Case>
{
};

TEST_P(DefaultExtension, isAddedOnlyToANameWithoutOne)
{
    EXPECT_EQ(SavePictureDialog::withDefaultExtension(QString::fromUtf8(GetParam().chosen)),
              QString::fromUtf8(GetParam().written));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DefaultExtension,
    ::testing::Values(Case{"/pics/harbour", "/pics/harbour.jpg"}, Case{"/pics/harbour.jpg", "/pics/harbour.jpg"},
                      Case{"/pics/harbour.JPEG", "/pics/harbour.JPEG"}, Case{"/pics/picture.bmp", "/pics/picture.bmp"},
                      // A dot in a folder's name does not count.
                      Case{"/my.pics/harbour", "/my.pics/harbour.jpg"}, Case{"harbour", "harbour.jpg"}));

class SaveDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }
    void TearDown() override { QDir::setCurrent(oldCurrent); }
    QString oldCurrent = QDir::currentPath();
};

TEST_F(SaveDialog, proposesTheNameInWebCamsImagesUnderTheCurrentFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    SavePictureDialog::Request seen;
    ScopedSeam chooser(&SavePictureDialog::setChooser, [&](QWidget *, const SavePictureDialog::Request &r) {
        seen = r;
        return dir.filePath(QStringLiteral("typed"));
    });
    EXPECT_EQ(SavePictureDialog::choose(nullptr, QStringLiteral("Harbour Cam__7_5_2001__9_3_8.jpg")),
              dir.filePath(QStringLiteral("typed.jpg")));
    EXPECT_EQ(seen.proposedName, QStringLiteral("Harbour Cam__7_5_2001__9_3_8.jpg"));
    EXPECT_EQ(QDir::cleanPath(seen.folder), QDir(dir.path()).filePath(QStringLiteral("WebCams Images")));
    EXPECT_EQ(seen.filter, QStringLiteral("JPEG Image File (*.jpg,*.jpeg)"));
    EXPECT_EQ(seen.defaultExtension, QStringLiteral("jpg"));
}

TEST_F(SaveDialog, cancellingChoosesNothing)
{
    ScopedSeam chooser(&SavePictureDialog::setChooser,
                       [](QWidget *, const SavePictureDialog::Request &) { return QString(); });
    EXPECT_TRUE(SavePictureDialog::choose(nullptr, QStringLiteral("x.jpg")).isEmpty());
}

TEST_F(SaveDialog, theRealDialogAsksBeforeReplacingAndShowsTheJpegFilter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("WebCams Images")));
    const QString images = QDir(dir.path()).filePath(QStringLiteral("WebCams Images"));
    struct Seen
    {
        bool found = false;
        QStringList filters;
        QString shownFilter;
        QString suffix;
        bool confirmsOverwrite = false;
        QString folder;
        QString typedName;
    } seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QFileDialog *>(w);
            if (!d || !d->isVisible() || seen.found)
                continue;
            seen.found = true;
            seen.filters = d->nameFilters();
            if (auto *types = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
                seen.shownFilter = types->currentText();
            seen.suffix = d->defaultSuffix();
            seen.confirmsOverwrite = !d->testOption(QFileDialog::DontConfirmOverwrite);
            seen.folder = d->directory().absolutePath();
            seen.typedName = QFileInfo(d->selectedFiles().value(0)).fileName();
            // Typed as the user does: selectFile() leaves the name field alone
            // once that field has the focus, which depends on the timing.
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (name)
                name->setText(QStringLiteral("mine"));
            else
                ADD_FAILURE() << "the dialog has no file name field";
            static_cast<QDialog *>(d)->accept(); // as the Save button does
        }
    });
    poll.start();
    const QString chosen = SavePictureDialog::choose(nullptr, QStringLiteral("Harbour Cam__7_5_2001__9_3_8.jpg"));
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.filters, QStringList{QStringLiteral("JPEG Image File (*.jpg,*.jpeg) (*.jpg *.jpeg)")});
    EXPECT_EQ(seen.shownFilter, QStringLiteral("JPEG Image File (*.jpg,*.jpeg)"));
    EXPECT_EQ(seen.suffix, QStringLiteral("jpg"));
    EXPECT_TRUE(seen.confirmsOverwrite);
    EXPECT_EQ(seen.folder, images);
    EXPECT_EQ(seen.typedName, QStringLiteral("Harbour Cam__7_5_2001__9_3_8.jpg"));
    EXPECT_EQ(chosen, QDir(images).filePath(QStringLiteral("mine.jpg")));
}

} // namespace
