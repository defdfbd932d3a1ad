#include "ProgramIcons.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Share of pixels that are not transparent: an icon that failed to render is
// an empty (null) or a fully transparent picture.
double coverage(const QImage &image)
{
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return double(drawn) / (image.width() * image.height());
}

class ProgramIconsTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test";
        static char *argv[] = {name, nullptr};
        if (!qApp)
            new QGuiApplication(argc, argv);
    }
};

TEST_F(ProgramIconsTest, everyPictureOfTheSetRendersAtMenuAndToolBarSizes)
{
    const QStringList resources = ProgramIcons::allResources();
    ASSERT_EQ(resources.size(), 15);
    for (const QString &resource : resources) {
        const QIcon icon(resource);
        for (int size : {16, 18, 24, 48}) {
            const QImage image = icon.pixmap(size, size).toImage();
            ASSERT_FALSE(image.isNull()) << resource.toStdString() << " at " << size;
            EXPECT_EQ(image.width(), size) << resource.toStdString();
            const double drawn = coverage(image);
            EXPECT_GT(drawn, 0.15) << resource.toStdString() << " at " << size;
        }
    }
}

TEST_F(ProgramIconsTest, eachCommandHasItsOwnPicture)
{
    const QIcon icons[] = {ProgramIcons::viewCamlet(),     ProgramIcons::searchCamlet(), ProgramIcons::addCamlet(),
                           ProgramIcons::editCamlet(),     ProgramIcons::deleteCamlet(), ProgramIcons::moveCamlet(),
                           ProgramIcons::addToFavorites(), ProgramIcons::preferences(),  ProgramIcons::helpTopics(),
                           ProgramIcons::about(),          ProgramIcons::savePicture(),  ProgramIcons::sendEmail(),
                           ProgramIcons::sendIcq(),        ProgramIcons::closeWindow(),  ProgramIcons::application()};
    std::vector<QImage> images;
    for (const QIcon &icon : icons) {
        ASSERT_FALSE(icon.isNull());
        images.push_back(icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << "icons " << i << " and " << j << " look the same";
}

TEST_F(ProgramIconsTest, theApplicationIconScalesToTheSplashLogo)
{
    const QImage logo = ProgramIcons::application().pixmap(85, 85).toImage();
    ASSERT_EQ(logo.size(), QSize(85, 85));
    EXPECT_GT(coverage(logo), 0.6);
    // Rounded corners stay transparent.
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
}

} // namespace
