#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// Turns a downloaded JPEG picture into an image for display. Colour, greyscale
// and CMYK pictures all come out as QImage::Format_RGB32. A broken picture
// gives the JPEG library's own message; a picture whose declared size would
// need more than MaxPixelBytes of pixels is refused before anything is
// allocated for it.
class JpegDecoder final
{
public:
    JpegDecoder() = delete;

    static constexpr qint64 MaxPixelBytes = qint64(256) * 1024 * 1024;

    struct Result
    {
        QImage image;       // null on failure
        QString error;      // empty on success
        QString warning;    // a recoverable flaw the library reported (corrupt data it skipped)
        QSize declaredSize; // the picture's size as its header gives it, once the header was read
        bool ok() const { return error.isEmpty(); }
    };

    static Result decodeData(const QByteArray &jpegBytes);
    // Gives, for the size a picture comes out at, an image to decode into:
    // one of that size in Format_RGB32 that nothing else shares is written
    // over, any other is left alone and a new one made.
    using SpareFor = std::function<QImage(const QSize &size)>;
    // As decodeData, into a spare picture where there is one, so that a
    // stream of pictures of one size needs no new memory for each.
    static Result decodeData(const QByteArray &jpegBytes, const SpareFor &spareFor);
    // Decodes at 1/denominator of the size (1, 2, 4 or 8): enough to prove a
    // picture whole at a fraction of the cost.
    static Result decodeScaled(const QByteArray &jpegBytes, int denominator);
    static Result decodeFile(const QString &path);

    // Decodes at the smallest of 1/2, 1/4 and 1/8 whose picture still covers
    // cover (both sides at least as large), else at full size: a small tile
    // of a large picture costs a fraction of a full decode.
    static Result decodeCovering(const QByteArray &jpegBytes, QSize cover);
    // The denominator decodeCovering uses for a picture of this size.
    static int coveringDenominator(QSize picture, QSize cover);

private:
    static Result decodeWith(const QByteArray &jpegBytes, int denominator, QSize cover, const SpareFor *spareFor);
};
