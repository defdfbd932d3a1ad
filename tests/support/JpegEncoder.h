#pragma once

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

// Pictures for tests and benchmarks are made with the same library, so the
// caller owns every byte.
namespace JpegEncoder {

struct Encoding
{
    J_COLOR_SPACE inSpace = JCS_RGB;
    int components = 3;
    bool progressive = false;
    int quality = 95;
};

inline QByteArray encode(int width, int height, const Encoding &enc,
                         const std::function<void(int x, int y, JSAMPLE *pixel)> &fill)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = enc.components;
    cinfo.in_color_space = enc.inSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, enc.quality, TRUE);
    if (enc.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * enc.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x)
            fill(x, int(cinfo.next_scanline), &row[size_t(x) * enc.components]);
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

} // namespace JpegEncoder
