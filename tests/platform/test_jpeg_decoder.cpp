/*
 * Tests JpegDecoder on pictures made in memory by JpegEncoder::encode, which calls back for each
 * pixel's samples. A decode result carries an image, an error and a warning. Tests check colours
 * at quadrant centres within a tolerance, the library's messages for broken input, a size limit
 * read from a patched frame header, and warnings for recoverable damage. They also check reuse of
 * a spare image supplied through a callback, and that decodeFile and decodeData agree on the same
 * bytes.
 */
#include "JpegDecoder.h"
#include "JpegEncoder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace {

using namespace JpegEncoder;

// Four flat quadrants: red, green, blue, white.
QRgb quadrantColour(int x, int y, int width, int height)
{
    // For odd sizes the right and bottom halves take the extra column or row, e.g. width 641 puts
    // x 320 on the right.
    const bool right = x >= width / 2, bottom = y >= height / 2;
    if (!right && !bottom)
        return qRgb(255, 0, 0);
    if (right && !bottom)
        return qRgb(0, 255, 0);
    if (!right)
        return qRgb(0, 0, 255);
    return qRgb(255, 255, 255);
}

QByteArray quadrantPicture(int width, int height, bool progressive = false)
{
    Encoding enc;
    enc.progressive = progressive;
    // The callback writes one pixel's red, green and blue samples at p.
    return encode(width, height, enc, [=](int x, int y, JSAMPLE *p) {
        const QRgb c = quadrantColour(x, y, width, height);
        p[0] = JSAMPLE(qRed(c));
        p[1] = JSAMPLE(qGreen(c));
        p[2] = JSAMPLE(qBlue(c));
    });
}

void expectNear(QRgb actual, QRgb expected, int tolerance, const char *where)
{
    EXPECT_NEAR(qRed(actual), qRed(expected), tolerance) << where;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance) << where;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance) << where;
}

void expectQuadrants(const QImage &image)
{
    // A null image stops the sampling here, before pixel is called on it.
    ASSERT_FALSE(image.isNull());
    const int w = image.width(), h = image.height();
    // Sample away from the edges, where compression blurs the colours.
    expectNear(image.pixel(w / 4, h / 4), qRgb(255, 0, 0), 12, "top left");
    expectNear(image.pixel(3 * w / 4, h / 4), qRgb(0, 255, 0), 12, "top right");
    expectNear(image.pixel(w / 4, 3 * h / 4), qRgb(0, 0, 255), 12, "bottom left");
    expectNear(image.pixel(3 * w / 4, 3 * h / 4), qRgb(255, 255, 255), 12, "bottom right");
}

// Rewrites the size in the first baseline or progressive frame header.
QByteArray withDeclaredSize(QByteArray jpeg, int width, int height)
{
    // Starts past the SOI marker and runs only while the width's low byte still lies inside the
    // data. A frame marker is followed by a two-byte length and one precision byte, so height sits
    // at i+5 and i+6 and width at i+7 and i+8, high byte first. For example, 8193 is written as
    // 0x20 0x01.
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = uchar(jpeg[i + 1]);
        if (uchar(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
    }
    // With no SOF0 or SOF2 marker the test fails and the bytes come back unchanged.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

TEST(JpegDecoder, decodesAColourPicture)
{
    const auto result = JpegDecoder::decodeData(quadrantPicture(64, 48));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.image.size(), QSize(64, 48));
    // A colour picture comes out as 32-bit RGB with no warning.
    EXPECT_EQ(result.image.format(), QImage::Format_RGB32);
    EXPECT_TRUE(result.warning.isEmpty());
    expectQuadrants(result.image);
}

TEST(JpegDecoder, decodesAProgressivePictureOfOddSize)
{
    // Neither 641 nor 479 is a multiple of 8, so the partial blocks at the right and bottom edges
    // are decoded, here from progressive scans.
    const auto result = JpegDecoder::decodeData(quadrantPicture(641, 479, true));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.image.size(), QSize(641, 479));
    expectQuadrants(result.image);
}

TEST(JpegDecoder, greyscalePictureComesOutAsGreyRgb)
{
    Encoding enc;
    enc.inSpace = JCS_GRAYSCALE;
    enc.components = 1;
    // One sample per pixel, 40 on the left and 200 on the right; the decoder must give equal red,
    // green and blue.
    const QByteArray jpeg = encode(32, 32, enc, [](int x, int, JSAMPLE *p) { *p = x < 16 ? 40 : 200; });
    const auto result = JpegDecoder::decodeData(jpeg);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.image.format(), QImage::Format_RGB32);
    expectNear(result.image.pixel(4, 10), qRgb(40, 40, 40), 4, "dark half");
    expectNear(result.image.pixel(28, 10), qRgb(200, 200, 200), 4, "light half");
}

TEST(JpegDecoder, cmykPictureIsConvertedToRgb)
{
    // Written as Adobe applications do: inverted inks (255 = none), marked by
    // the Adobe segment the library adds for CMYK.
    Encoding enc;
    enc.inSpace = JCS_CMYK;
    enc.components = 4;
    const QByteArray jpeg = encode(32, 32, enc, [](int x, int, JSAMPLE *p) {
        if (x < 16) { // full magenta and yellow: red
            p[0] = 255;
            p[1] = 0;
            p[2] = 0;
            p[3] = 255;
        } else { // half black
            p[0] = 255;
            p[1] = 255;
            p[2] = 255;
            p[3] = 128;
        }
    });
    const auto result = JpegDecoder::decodeData(jpeg);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    expectNear(result.image.pixel(4, 10), qRgb(255, 0, 0), 8, "red half");
    // Half black on white should land near 128 in each channel, within a tolerance of 8.
    expectNear(result.image.pixel(28, 10), qRgb(128, 128, 128), 8, "grey half");
}

TEST(JpegDecoder, fileAndBufferGiveTheSamePicture)
{
    QTemporaryDir dir;
    const QByteArray jpeg = quadrantPicture(80, 60);
    QFile file(dir.filePath(QStringLiteral("cam.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    const auto fromFile = JpegDecoder::decodeFile(file.fileName());
    ASSERT_TRUE(fromFile.ok()) << fromFile.error.toStdString();
    // QImage equality compares size, format and pixels, so both paths must decode identically.
    EXPECT_EQ(fromFile.image, JpegDecoder::decodeData(jpeg).image);
}

TEST(JpegDecoder, missingFileNamesTheFile)
{
    const auto result = JpegDecoder::decodeFile(QStringLiteral("/nonexistent/cam.jpg"));
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.image.isNull());
    // The error must include the path as it was given.
    EXPECT_TRUE(result.error.contains(QLatin1String("/nonexistent/cam.jpg"))) << result.error.toStdString();
}

struct BrokenCase
{
    const char *what;
    // A function instead of bytes, so the cut pictures are encoded when each test runs, not when
    // the case list is built.
    std::function<QByteArray()> bytes;
    const char *errorStart;
};

class BrokenPicture : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(BrokenPicture, givesTheLibrarysMessageAndNoImage)
{
    const auto result = JpegDecoder::decodeData(GetParam().bytes());
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.image.isNull());
    // Only the start of the message is compared, so any detail the library appends does not
    // matter.
    EXPECT_TRUE(result.error.startsWith(QLatin1String(GetParam().errorStart))) << result.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    JpegDecoder, BrokenPicture,
    ::testing::Values(
        BrokenCase{"garbage", [] { return QByteArray("GIF89a not a jpeg at all"); },
                   "Not a JPEG file: starts with 0x47 0x49"},
        BrokenCase{"html error page", [] { return QByteArray("<html><body>404</body></html>"); },
                   "Not a JPEG file: starts with 0x3c 0x68"},
        BrokenCase{"empty", [] { return QByteArray(); }, "Empty input file"},
        BrokenCase{"two bytes", [] { return QByteArray("\xFF\xD8", 2); }, "Premature end of JPEG file"},
        // A download cut short: the library would pad the rest grey; the last
        // whole picture is worth more to a viewer than a half-grey one.
        BrokenCase{"truncated", [] { return quadrantPicture(320, 240).left(1500); }, "Premature end of JPEG file"},
        BrokenCase{"cut with its end marker", [] { return quadrantPicture(320, 240).left(1500) + "\xFF\xD9"; },
                   "Corrupt JPEG data: premature end of data segment"},
        BrokenCase{"header only",
                   [] {
                       const QByteArray whole = quadrantPicture(64, 48);
                       // Keeps everything up to and including the start-of-scan marker, so the
                       // tables are read but no scan data follows.
                       return whole.left(whole.indexOf("\xFF\xDA") + 2);
                   },
                   "Premature end of JPEG file"}),
    [](const auto &testParam) {
        // gtest parameter names may hold only letters, digits and underscores, so the spaces in
        // what become underscores.
        std::string name = testParam.param.what;
        for (char &c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(JpegDecoder, hostileHeaderIsRefusedBeforeAllocating)
{
    // A 16 x 16 picture claiming 65500 x 65500 must be refused from its header alone, and the
    // message quotes the declared size.
    const QByteArray hostile = withDeclaredSize(quadrantPicture(16, 16), 65500, 65500);
    const auto result = JpegDecoder::decodeData(hostile);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.image.isNull());
    EXPECT_EQ(result.error, QStringLiteral("Picture too large: 65500 x 65500 pixels"));
}

TEST(JpegDecoder, sizeLimitIsTwoHundredFiftySixMegabytesOfPixels)
{
    // 8192 x 8192 x 4 bytes is exactly the limit; one more row is over it.
    const QByteArray small = quadrantPicture(16, 16);
    // 8192 x 8193 x 4 bytes goes over the limit by one row of 32768 bytes.
    EXPECT_EQ(JpegDecoder::decodeData(withDeclaredSize(small, 8192, 8193)).error,
              QStringLiteral("Picture too large: 8192 x 8193 pixels"));
    // Under the limit decoding starts, and finds the coded data too short.
    EXPECT_EQ(JpegDecoder::decodeData(withDeclaredSize(small, 2048, 2048)).error,
              QStringLiteral("Corrupt JPEG data: premature end of data segment"));
}

TEST(JpegDecoder, strayBytesBeforeAMarkerAreAWarningNotAnError)
{
    QByteArray jpeg = quadrantPicture(64, 48);
    // Between the header segments, where the library notices and skips them.
    const qsizetype tables = jpeg.indexOf("\xFF\xDB");
    ASSERT_GT(tables, 0);
    jpeg.insert(tables, QByteArray("\x00\x01\x02", 3));
    const auto result = JpegDecoder::decodeData(jpeg);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // The library's text arrives as a warning and the picture still decodes fully.
    EXPECT_TRUE(result.warning.startsWith(QLatin1String("Corrupt JPEG data"))) << result.warning.toStdString();
    expectQuadrants(result.image);
}

} // namespace

// decodeData can take a callback that receives the picture's size and returns an image to decode
// into. The pixels must equal a plain decode in every case. The spare's buffer must be reused only
// when it has the right size and no other QImage shares it.
TEST(JpegDecoder, aSparePictureIsWrittenOverOnlyWhenItFitsAndIsNotShared)
{
    const QByteArray large = quadrantPicture(96, 80);
    const QImage fresh = JpegDecoder::decodeData(large).image;

    struct Case
    {
        const char *what;
        QSize spareSize;
        bool shared;
        bool reused;
    };
    const Case cases[] = {
        {"same size, not shared", {96, 80}, false, true},
        {"another size", {64, 48}, false, false},
        {"same size, also held elsewhere", {96, 80}, true, false},
    };
    for (const Case &c : cases) {
        QImage spare(c.spareSize, QImage::Format_RGB32);
        spare.fill(Qt::black);
        // constBits does not detach, so it records the spare's own buffer for comparison with the
        // result.
        const uchar *spareBits = spare.constBits();
        // A copy held in holder shares the spare's pixels, which makes the spare shared.
        QImage holder = c.shared ? spare : QImage();
        QSize asked;
        const JpegDecoder::Result r = JpegDecoder::decodeData(large, [&](const QSize &size) {
            asked = size;
            // std::exchange hands over the spare and empties the local, so the local no longer
            // counts as another holder.
            return std::exchange(spare, QImage());
        });
        ASSERT_TRUE(r.ok()) << c.what;
        EXPECT_EQ(asked, QSize(96, 80)) << c.what;
        EXPECT_EQ(r.image.size(), QSize(96, 80)) << c.what;
        EXPECT_EQ(r.image, fresh) << c.what;
        // Reuse shows as the result pointing at the spare's buffer.
        EXPECT_EQ(r.image.constBits() == spareBits, c.reused) << c.what;
        if (c.shared) { // the other holder keeps its own pixels
            // The shared spare must stay black, so the decoder may not write through it.
            EXPECT_EQ(holder.pixel(10, 10), qRgb(0, 0, 0)) << c.what;
        }
    }
}
