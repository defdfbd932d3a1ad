#include "PreviewFit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase
{
    int w, h;
    int boxWidth, boxHeight;
    int left, top;
    int scale;
};

class PreviewFitting : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(PreviewFitting, placesThePictureAndReportsTheAreaScale)
{
    const FitCase c = GetParam();
    const PreviewFit::Fit fit = PreviewFit::fitPicture(QSize(c.w, c.h));
    EXPECT_EQ(fit.box, QRect(c.left, c.top, c.boxWidth, c.boxHeight));
    EXPECT_EQ(fit.scale, c.scale);
}

INSTANTIATE_TEST_SUITE_P(WorkedResults, PreviewFitting,
                         ::testing::Values(FitCase{480, 360, 219, 164, 15, 15, 20}, // wide, height decides
                                           FitCase{1000, 200, 240, 48, 5, 73, 5},   // very wide
                                           FitCase{120, 400, 50, 164, 100, 15, 17}, // tall
                                           FitCase{100, 100, 240, 164, 5, 15, 393}, // small: stretched
                                           FitCase{240, 164, 240, 164, 5, 15, 100}, // exactly the box
                                           FitCase{239, 163, 240, 164, 5, 15, 101}, // small: stretched
                                           // one pixel short of the box is not centred, two are
                                           FitCase{477, 328, 239, 164, 5, 15, 25},
                                           FitCase{475, 328, 238, 164, 6, 15, 25},
                                           FitCase{482, 326, 240, 163, 5, 15, 24},
                                           FitCase{484, 326, 240, 162, 5, 16, 24}));

struct UrlCase
{
    const char *url;
    bool accepted;
};

class PreviewUrl : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(PreviewUrl, isTriedOnlyWhenItLooksLikeAWebAddress)
{
    EXPECT_EQ(PreviewFit::acceptsUrl(QString::fromLatin1(GetParam().url)), GetParam().accepted) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Boundaries, PreviewUrl,
                         ::testing::Values(UrlCase{"http://abcde", false}, // 12 characters
                                           UrlCase{"http://abcdef", true}, // 13
                                           UrlCase{"HTTP://ABCDEF", true}, UrlCase{"HtTp://abcdef", true},
                                           UrlCase{" http://abcdef", false}, UrlCase{"ftp://abcdefgh", false},
                                           UrlCase{"http:/abcdefgh", false}, UrlCase{"", false},
                                           UrlCase{"https://abcde", false}, // 13 characters
                                           UrlCase{"https://abcdef", true}, // 14
                                           UrlCase{"HTTPS://ABCDEF", true}));

} // namespace
