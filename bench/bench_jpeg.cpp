// Decoding speed of JpegDecoder against the bare libjpeg-turbo decode loop
// (the floor: same output format, buffer reused, no error texts, no QImage).
// Usage: bench_jpeg [iterations]
#include "JpegDecoder.h"
#include "JpegEncoder.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

using namespace JpegEncoder;

// A camera-like 640 x 480 picture: smooth gradients with some grain, so the
// coded data is neither trivially small nor noise.
QByteArray makePicture(int width, int height)
{
    unsigned seed = 12345;
    Encoding enc;
    enc.quality = 85;
    return encode(width, height, enc, [&](int x, int y, JSAMPLE *p) {
        seed = seed * 1103515245u + 12345u;
        const int grain = int(seed >> 28) - 8;
        p[0] = JSAMPLE(std::clamp(x * 255 / width + grain, 0, 255));
        p[1] = JSAMPLE(std::clamp(y * 255 / height + grain, 0, 255));
        p[2] = JSAMPLE(std::clamp(((x + y) / 4) % 256 + grain, 0, 255));
    });
}

void bareDecode(const QByteArray &jpeg, std::vector<unsigned char> &pixels)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(jpeg.constData()), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(cinfo.output_width) * 4;
    pixels.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

} // namespace

int main(int argc, char **argv)
{
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const QByteArray jpeg = makePicture(640, 480);
    std::vector<unsigned char> pixels;

    // Warm both paths (page faults, caches) before timing.
    bareDecode(jpeg, pixels);
    if (!JpegDecoder::decodeData(jpeg).ok()) {
        std::fprintf(stderr, "the test picture does not decode\n");
        return 1;
    }

    // The machine is shared: run the three loops in alternating rounds and
    // keep each one's best round.
    constexpr int Rounds = 5;
    const int perRound = std::max(1, iterations / Rounds);
    double floorMs = 1e9, freshMs = 1e9, decoderMs = 1e9;
    qint64 checksum = 0;
    QElapsedTimer timer;
    for (int round = 0; round < Rounds; ++round) {
        timer.start();
        for (int i = 0; i < perRound; ++i)
            bareDecode(jpeg, pixels);
        floorMs = std::min(floorMs, double(timer.nsecsElapsed()) / 1e6 / perRound);

        // A new pixel buffer for every picture, as the viewer needs one per
        // picture: shows how much of any gap is the allocation itself.
        timer.restart();
        for (int i = 0; i < perRound; ++i) {
            std::vector<unsigned char> fresh;
            bareDecode(jpeg, fresh);
        }
        freshMs = std::min(freshMs, double(timer.nsecsElapsed()) / 1e6 / perRound);

        timer.restart();
        for (int i = 0; i < perRound; ++i)
            checksum += JpegDecoder::decodeData(jpeg).image.width();
        decoderMs = std::min(decoderMs, double(timer.nsecsElapsed()) / 1e6 / perRound);
    }

    std::printf("640x480 JPEG (%lld bytes), %d decodes each, best of %d rounds\n", static_cast<long long>(jpeg.size()),
                perRound * Rounds, Rounds);
    std::printf("bare libjpeg-turbo loop (floor): %.3f ms per picture\n", floorMs);
    std::printf("bare loop, new buffer each time: %.3f ms per picture\n", freshMs);
    std::printf("JpegDecoder::decodeData:         %.3f ms per picture\n", decoderMs);
    std::printf("ratio decoder / floor:           %.2f\n", decoderMs / floorMs);
    return checksum == qint64(perRound) * Rounds * 640 ? 0 : 1;
}
