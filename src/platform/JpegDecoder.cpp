#include "JpegDecoder.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg reports errors by calling error_exit, which must not return; the
// jump lands back in decode(), which owns every libjpeg object, so no C++
// object with a destructor lives between the setjmp and the longjmp.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jumpBack;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX];
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto *manager = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jumpBack, 1);
}

void emitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    auto *manager = reinterpret_cast<ErrorManager *>(cinfo->err);
    // A picture whose data ends early (the file, or the coded data before the
    // end marker) is padded grey by the library. For a live picture it is
    // better to keep showing the last complete one, so that counts as an
    // error; other corrupt-data warnings (stray bytes between segments, seen
    // with cheap cameras) leave a usable picture.
    if (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)
        errorExit(cinfo);
    if (manager->warning[0] == '\0')
        (*cinfo->err->format_message)(cinfo, manager->warning);
    ++cinfo->err->num_warnings;
}

void outputMessage(j_common_ptr) {}

constexpr J_COLOR_SPACE rgb32ColorSpace()
{
    // Format_RGB32 is 0xffRRGGBB in native byte order.
    return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
}

void cmykToRgb32(const JSAMPLE *cmyk, QRgb *out, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        // Adobe's writers store the inks inverted (255 = no ink) and mark it.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// Returns false with manager.message set on failure. Only plain C objects and
// the preallocated image live across the setjmp.
bool decode(const unsigned char *data, unsigned long size, QImage *image, ErrorManager &manager, bool *tooLarge,
            JDIMENSION *declaredWidth, JDIMENSION *declaredHeight, unsigned int scaleDenominator = 1,
            QSize cover = QSize(), const JpegDecoder::SpareFor *spareFor = nullptr)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = errorExit;
    manager.base.emit_message = emitMessage;
    manager.base.output_message = outputMessage;
    manager.message[0] = '\0';
    manager.warning[0] = '\0';

    if (setjmp(manager.jumpBack)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    jpeg_create_decompress(&cinfo);
    // No backing store: a picture that would need more working memory than
    // this fails with the library's out-of-memory message.
    cinfo.mem->max_memory_to_use = 2 * JpegDecoder::MaxPixelBytes;
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);

    *declaredWidth = cinfo.image_width;
    *declaredHeight = cinfo.image_height;
    if (qint64(cinfo.image_width) * qint64(cinfo.image_height) * 4 > JpegDecoder::MaxPixelBytes) {
        *tooLarge = true;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : rgb32ColorSpace();
    cinfo.scale_num = 1;
    cinfo.scale_denom =
        cover.isValid()
            ? unsigned(JpegDecoder::coveringDenominator(QSize(int(cinfo.image_width), int(cinfo.image_height)), cover))
            : scaleDenominator;
    if (cover.isValid()) {
        // A picture for a small tile: the faster transform and upsampling
        // differ from the exact ones by less than the tile can show.
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(&cinfo);

    const QSize outputSize(int(cinfo.output_width), int(cinfo.output_height));
    if (spareFor && *spareFor)
        *image = (*spareFor)(outputSize);
    // Written over only when no one else holds it: scanLine() would copy a
    // shared picture, line by line, and the other holder keeps its pixels.
    if (image->size() != outputSize || image->format() != QImage::Format_RGB32 || !image->isDetached())
        *image = QImage(outputSize, QImage::Format_RGB32);
    if (image->isNull()) {
        std::snprintf(manager.message, sizeof manager.message, "Not enough memory for a %ux%u picture",
                      cinfo.output_width, cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Taken from the library's own pool so that an error jump frees it too.
    JSAMPLE *cmykRow = nullptr;
    if (cmyk)
        cmykRow = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                             cinfo.output_width * 4, 1)[0];
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        auto *line = image->scanLine(int(cinfo.output_scanline));
        if (cmyk) {
            JSAMPROW row = cmykRow;
            jpeg_read_scanlines(&cinfo, &row, 1);
            cmykToRgb32(cmykRow, reinterpret_cast<QRgb *>(line), cinfo.output_width, inverted);
        } else {
            JSAMPROW row = line;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

JpegDecoder::Result JpegDecoder::decodeData(const QByteArray &jpegBytes)
{
    return decodeScaled(jpegBytes, 1);
}

int JpegDecoder::coveringDenominator(QSize picture, QSize cover)
{
    // The library rounds a scaled side up, so a side of n pixels at 1/d has
    // ceil(n / d) of them.
    for (const int d : {8, 4, 2}) {
        if ((picture.width() + d - 1) / d >= cover.width() && (picture.height() + d - 1) / d >= cover.height())
            return d;
    }
    return 1;
}

JpegDecoder::Result JpegDecoder::decodeCovering(const QByteArray &jpegBytes, QSize cover)
{
    return decodeWith(jpegBytes, 1, cover.isValid() ? cover : QSize(1, 1), nullptr);
}

JpegDecoder::Result JpegDecoder::decodeData(const QByteArray &jpegBytes, const SpareFor &spareFor)
{
    return decodeWith(jpegBytes, 1, QSize(), &spareFor);
}

JpegDecoder::Result JpegDecoder::decodeScaled(const QByteArray &jpegBytes, int denominator)
{
    return decodeWith(jpegBytes, denominator, QSize(), nullptr);
}

JpegDecoder::Result JpegDecoder::decodeWith(const QByteArray &jpegBytes, int denominator, QSize cover,
                                            const SpareFor *spareFor)
{
    Result result;
    ErrorManager manager;
    bool tooLarge = false;
    JDIMENSION width = 0, height = 0;
    QImage image;
    const bool ok = decode(reinterpret_cast<const unsigned char *>(jpegBytes.constData()),
                           static_cast<unsigned long>(jpegBytes.size()), &image, manager, &tooLarge, &width, &height,
                           static_cast<unsigned int>(denominator), cover, spareFor);
    result.declaredSize = QSize(int(width), int(height));
    if (tooLarge) {
        result.error = QStringLiteral("Picture too large: %1 x %2 pixels").arg(width).arg(height);
        return result;
    }
    if (!ok) {
        result.error = QString::fromLocal8Bit(manager.message);
        if (result.error.isEmpty())
            result.error = QStringLiteral("Cannot decode the picture");
        return result;
    }
    result.image = std::move(image);
    result.warning = QString::fromLocal8Bit(manager.warning);
    return result;
}

JpegDecoder::Result JpegDecoder::decodeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Result result;
        result.error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return result;
    }
    // No picture this program can show is anywhere near this big; do not
    // read a runaway download into memory.
    if (file.size() > MaxPixelBytes) {
        Result result;
        result.error = QStringLiteral("Picture file too large: %1 bytes").arg(file.size());
        return result;
    }
    return decodeData(file.readAll());
}
