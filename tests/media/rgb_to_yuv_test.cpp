/*
 * Checks the RGB to YUV conversion against swscale's exact arithmetic, on which formats it
 * accepts, on chroma as the mean of each block (including blocks cut by the picture's edge), on
 * parts written as the whole picture writes them, and on parts it refuses. Frames come from
 * Picture with a known fill byte, so any sample the converter leaves alone can be recognised.
 * Reference builds the swscale frame for the same picture. PlaneSize and LargestDifference then
 * compare two frames plane by plane over the visible samples only.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <memory>
#include <random>

#include "media/FrameConvert.h"
#include "media/RgbToYuv.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// av_frame_free takes the pointer's address and frees the frame with its buffers, so a FramePtr
// owns the whole frame.
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Allocates buffers for the format, then fills every byte of them, padding included, so unwritten
// samples keep the fill value; it returns nullptr when allocation fails.
FramePtr Picture(AVPixelFormat format, int width, int height, uint8_t fill) {
    FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    // Unused entries of f->buf are null; a used buffer is filled across its whole size, beyond the
    // visible width too.
    for (AVBufferRef* buffer : f->buf)
        if (buffer) std::memset(buffer->data, fill, buffer->size);
    return f;
}

QImage Filled(int width, int height, QRgb colour) {
    QImage image = media::NewRgbFrame(width, height);
    image.fill(colour);
    return image;
}

// Each pixel is a random word with the alpha byte forced to 0xff, so neighbouring pixels almost
// never match.
QImage Noise(int width, int height, unsigned seed) {
    QImage image = media::NewRgbFrame(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = random() | 0xff000000u;
    }
    return image;
}

// swscale with exact rounding: the reference for the colour arithmetic.
FramePtr Reference(const QImage& rgb, AVPixelFormat format, AVColorSpace space, bool full) {
    // The destination starts zeroed; only the visible samples are compared later.
    FramePtr f = Picture(format, rgb.width(), rgb.height(), 0);
    bool fullFormat = false;
    // swscale is given the format WithoutFullRange returns; the full-range flag it reports joins
    // `full` as the destination range below.
    const AVPixelFormat plain = media::WithoutFullRange(format, &fullFormat);
    SwsContext* sws =
        sws_getContext(rgb.width(), rgb.height(), AV_PIX_FMT_RGB32, rgb.width(), rgb.height(),
                       plain, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    // The one coefficient table serves both sides; the source range 1 is full-range RGB,
    // brightness is 0, and contrast and saturation 1 << 16 mean 1.0 in 16.16 fixed point.
    const int* table = sws_getCoefficients(media::SwsSpace(space));
    sws_setColorspaceDetails(sws, table, 1, table, full || fullFormat, 0, 1 << 16, 1 << 16);
    // RGB32 is a single packed plane, so the other pointers and strides stay empty.
    const uint8_t* src[4] = {rgb.constBits(), nullptr, nullptr, nullptr};
    const int stride[4] = {static_cast<int>(rgb.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, src, stride, 0, rgb.height(), f->data, f->linesize);
    sws_freeContext(sws);
    return f;
}

struct Plane {
    int width, height;
};
// Rounds the plane size up: an arithmetic right shift of the negated size rounds toward minus
// infinity. Example: width 33 with sx 1 gives -33 >> 1 = -17, so 17 chroma columns.
Plane PlaneSize(const AVFrame* f, int p) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    const int sx = p ? d->log2_chroma_w : 0, sy = p ? d->log2_chroma_h : 0;
    return {-((-f->width) >> sx), -((-f->height) >> sy)};
}

// Takes the plane size from a alone and steps each frame with its own linesize, so a and b must
// share format and size while their padding may differ.
int LargestDifference(const AVFrame* a, const AVFrame* b, int p) {
    const Plane size = PlaneSize(a, p);
    int largest = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            largest = std::max(largest, std::abs(a->data[p][y * a->linesize[p] + x] -
                                                 b->data[p][y * b->linesize[p] + x]));
    return largest;
}

// Chroma blocks here run from one pixel (444) through 2 x 1, 2 x 2, 1 x 2 and 4 x 1 up to 4 x 4
// (410).
const AVPixelFormat kFormats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
                                  AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV440P,  AV_PIX_FMT_YUV411P,
                                  AV_PIX_FMT_YUV410P};

}  // namespace

// A format outside the set must be refused both by the format check and by the conversion itself,
// even when the frame has buffers.
TEST(RgbToYuv, TakesPlanarEightBitYuvOnly) {
    for (AVPixelFormat format : kFormats) EXPECT_TRUE(media::IsPlanarYuv8(format)) << format;
    for (AVPixelFormat format : {AV_PIX_FMT_NV12, AV_PIX_FMT_YUVA420P, AV_PIX_FMT_YUV420P10LE,
                                 AV_PIX_FMT_RGB24, AV_PIX_FMT_GBRP, AV_PIX_FMT_GRAY8}) {
        EXPECT_FALSE(media::IsPlanarYuv8(format)) << format;
        FramePtr f = Picture(format, 16, 16, 0);
        EXPECT_FALSE(media::RgbToYuv(Filled(16, 16, 0xff808080), QRect(0, 0, 16, 16), f.get(),
                                     AVCOL_SPC_BT709, false));
    }
}

// Flat colours in every format, colour space and range: each sample within
// one level of swscale's exact arithmetic. (Whole blocks only: where the edge
// cuts a block swscale reads past the row, see ChromaIsTheMeanOfItsBlock.)
TEST(RgbToYuv, FlatColoursMatchSwscale) {
    const QRgb colours[] = {0xff000000, 0xffffffff, 0xffff0000, 0xff00ff00, 0xff0000ff,
                            0xff808080, 0xff10e0a0, 0xffc02020, 0xff123456};
    for (AVPixelFormat format : kFormats)
        for (AVColorSpace space :
             {AVCOL_SPC_UNSPECIFIED, AVCOL_SPC_BT709, AVCOL_SPC_SMPTE170M, AVCOL_SPC_BT2020_NCL})
            for (bool full : {false, true})
                for (QRgb colour : colours) {
                    // 36 x 20 is a multiple of 4 both ways, so every chroma block of every format
                    // is whole.
                    const QImage rgb = Filled(36, 20, colour);
                    FramePtr ours = Picture(format, 36, 20, 0);
                    ASSERT_TRUE(media::RgbToYuv(rgb, QRect(0, 0, 36, 20), ours.get(), space, full));
                    FramePtr reference = Reference(rgb, format, space, full);
                    for (int p = 0; p < 3; ++p)
                        EXPECT_LE(LargestDifference(ours.get(), reference.get(), p), 1)
                            << av_get_pix_fmt_name(format) << " space " << space << " full " << full
                            << " colour " << std::hex << colour << " plane " << p;
                }
}

// A chroma sample stands for the mean of its block: a fine pattern of two
// colours gives the chroma of their mean, also where the picture's edge cuts
// a block (odd sizes).
TEST(RgbToYuv, ChromaIsTheMeanOfItsBlock) {
    // The mean is exact per channel: 0x80, 0x40, 0x80. In the checkerboard every block of 2, 4 or
    // 16 pixels holds a and b equally often, so its mean colour is this one.
    const QRgb a = 0xffe02040, b = 0xff2060c0;
    const QRgb mean = qRgb((0xe0 + 0x20) / 2, (0x20 + 0x60) / 2, (0x40 + 0xc0) / 2);
    for (AVPixelFormat format : kFormats) {
        QImage checks = media::NewRgbFrame(33, 17);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 33; ++x) checks.setPixel(x, y, (x + y) % 2 ? a : b);
        // The last column and row are whole blocks of their own colour in the
        // mean picture only when the block is one pixel; compare inside.
        FramePtr ours = Picture(format, 32, 16, 0);
        // Takes only the 32 x 16 part, whose blocks are all whole; only the chroma planes are
        // compared with the flat picture, because luma follows each pixel.
        ASSERT_TRUE(
            media::RgbToYuv(checks, QRect(0, 0, 32, 16), ours.get(), AVCOL_SPC_BT709, false));
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
        // With one-pixel blocks chroma is each pixel's own and not the mean, so 444 skips the
        // rest, the cut-block check included.
        if (d->log2_chroma_w == 0 && d->log2_chroma_h == 0) continue;
        FramePtr flat = Picture(format, 32, 16, 0);
        ASSERT_TRUE(media::RgbToYuv(Filled(32, 16, mean), QRect(0, 0, 32, 16), flat.get(),
                                    AVCOL_SPC_BT709, false));
        for (int p = 1; p < 3; ++p)
            EXPECT_LE(LargestDifference(ours.get(), flat.get(), p), 1)
                << av_get_pix_fmt_name(format) << " plane " << p;

        // Cut by the edge: the block's missing pixels repeat the last ones.
        FramePtr odd = Picture(format, 33, 17, 0);
        // At 33 x 17 the last column and row cut blocks in every subsampled format.
        ASSERT_TRUE(
            media::RgbToYuv(checks, QRect(0, 0, 33, 17), odd.get(), AVCOL_SPC_BT709, false));
        // Repeats the last column and row out to 36 x 20, where all blocks are whole; matching
        // samples show that the cut blocks took their missing pixels as repeats, in luma and
        // chroma alike.
        QImage widened = media::NewRgbFrame(36, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 36; ++x)
                widened.setPixel(x, y, checks.pixel(std::min(x, 32), std::min(y, 16)));
        FramePtr whole = Picture(format, 36, 20, 0);
        ASSERT_TRUE(
            media::RgbToYuv(widened, QRect(0, 0, 36, 20), whole.get(), AVCOL_SPC_BT709, false));
        for (int p = 0; p < 3; ++p) {
            const Plane size = PlaneSize(odd.get(), p);
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    ASSERT_EQ(odd->data[p][y * odd->linesize[p] + x],
                              whole->data[p][y * whole->linesize[p] + x])
                        << av_get_pix_fmt_name(format) << " plane " << p << " at " << x << "," << y;
        }
    }
}

// A part is written exactly as the whole picture writes it there, and
// nothing outside it is touched.
TEST(RgbToYuv, PartsAreThoseOfTheWholePicture) {
    const QImage rgb = Noise(70, 38, 3);
    for (AVPixelFormat format : kFormats) {
        FramePtr whole = Picture(format, 70, 38, 0);
        ASSERT_TRUE(media::RgbToYuv(rgb, QRect(0, 0, 70, 38), whole.get(), AVCOL_SPC_BT709, false));
        const QRect part(16, 4, 35, 29);  // to the right and bottom edges, odd sizes
        // toEdge ends at column 48 + 22 - 1 = 69 and row 12 + 26 - 1 = 37, the picture's last
        // ones, while part ends inside at 50, 32. All starts are multiples of 4, whole chroma
        // samples for every format.
        const QRect toEdge(48, 12, 22, 26);
        for (const QRect& r : {part, toEdge}) {
            // Fill 7 marks samples the conversion never wrote.
            FramePtr partly = Picture(format, 70, 38, 7);
            ASSERT_TRUE(media::RgbToYuv(rgb, r, partly.get(), AVCOL_SPC_BT709, false));
            const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
            for (int p = 0; p < 3; ++p) {
                const int sx = p ? d->log2_chroma_w : 0, sy = p ? d->log2_chroma_h : 0;
                const Plane size = PlaneSize(whole.get(), p);
                for (int y = 0; y < size.height; ++y)
                    for (int x = 0; x < size.width; ++x) {
                        const uint8_t got = partly->data[p][y * partly->linesize[p] + x];
                        // Inside: the samples whose whole block lies in the part
                        // or is cut only by the picture's edge.
                        const bool inside = x << sx >= r.left() && y << sy >= r.top() &&
                                            ((x + 1) << sx <= r.right() + 1 || r.right() == 69) &&
                                            ((y + 1) << sy <= r.bottom() + 1 || r.bottom() == 37);
                        // A sample whose block starts in the part but runs past its right or
                        // bottom end inside the picture is neither inside nor untouched, so its
                        // value is not checked. Example: 420 chroma x = 25 for part covers columns
                        // 50 and 51; 52 <= 51 fails and the right end is not 69, yet 50 <= 50
                        // makes it touched.
                        const bool touched = x << sx >= r.left() && y << sy >= r.top() &&
                                             x << sx <= r.right() && y << sy <= r.bottom();
                        if (inside) {
                            ASSERT_EQ(got, whole->data[p][y * whole->linesize[p] + x])
                                << av_get_pix_fmt_name(format) << " plane " << p << " at " << x
                                << "," << y;
                        } else if (!touched) {
                            // Outside the part every sample must still hold the fill.
                            ASSERT_EQ(got, 7) << av_get_pix_fmt_name(format) << " plane " << p
                                              << " at " << x << "," << y;
                        }
                    }
            }
        }
    }
}

// YUV420P has 2 x 2 blocks: a part starting at column 1 or row 3 would cut a chroma sample.
TEST(RgbToYuv, RefusesPartsThatCutAChromaSample) {
    FramePtr f = Picture(AV_PIX_FMT_YUV420P, 32, 32, 7);
    const QImage rgb = Filled(32, 32, 0xffffffff);
    EXPECT_FALSE(media::RgbToYuv(rgb, QRect(1, 0, 8, 8), f.get(), AVCOL_SPC_BT709, false));
    EXPECT_FALSE(media::RgbToYuv(rgb, QRect(0, 3, 8, 8), f.get(), AVCOL_SPC_BT709, false));
    // A refused part writes nothing: the first luma sample keeps the fill 7.
    EXPECT_EQ(f->data[0][0], 7);
    // Column 2 and row 2 start whole blocks, so this part is accepted.
    EXPECT_TRUE(media::RgbToYuv(rgb, QRect(2, 2, 8, 8), f.get(), AVCOL_SPC_BT709, false));
}
