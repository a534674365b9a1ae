/*
 * Converts decoded FFmpeg pictures to padded RGB32 QImages, RGB32 images to an encoder's picture
 * format, and one picture format or size to another. Same-size 8-bit planar YUV goes through the
 * RgbToYuv and YuvToRgb routines. Everything else goes through a swscale context that each
 * converter keeps and rebuilds only when the size, format, colour space or range changes. "J"
 * formats are passed to swscale as their plain format, with full range given separately.
 */
#include "media/FrameConvert.h"

#include "media/RgbToYuv.h"
#include "media/YuvToRgb.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace media {
namespace {

// Any format that is not RGB and has at least three components counts as YUV; gray, with one
// component, gets swscale's default coefficients and limited range.
bool IsYuv(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3;
}

bool HasAlpha(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
}

// Row padding unit: a row of width 100 takes 400 bytes, rounded up to 448 (seven 64-byte blocks).
constexpr qsizetype kRowBlock = 64;

qsizetype PaddedRowBytes(int width) {
    return (qsizetype(width) * 4 + kRowBlock - 1) / kRowBlock * kRowBlock;
}

}  // namespace

QImage NewRgbFrame(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const qsizetype rowBytes = PaddedRowBytes(width);
    // The extra block past the last row takes swscale's overrun there; av_free runs when the last
    // QImage sharing the buffer lets it go.
    auto* data = static_cast<uchar*>(av_malloc(size_t(rowBytes) * size_t(height) + kRowBlock));
    if (!data) return {};
    return QImage(data, width, height, rowBytes, QImage::Format_RGB32, av_free, data);
}

bool HasRgbFramePadding(const QImage& image) {
    // An image with Qt's own stride (400 bytes for width 100) fails this test and is reallocated
    // before swscale writes it.
    return !image.isNull() && image.bytesPerLine() == PaddedRowBytes(image.width());
}

AVPixelFormat WithoutFullRange(AVPixelFormat format, bool* fullRange) {
    *fullRange = true;
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ411P:
            return AV_PIX_FMT_YUV411P;
        case AV_PIX_FMT_YUVJ422P:
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ440P:
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ444P:
            return AV_PIX_FMT_YUV444P;
        default:
            *fullRange = false;
            return format;
    }
}

int SwsSpace(AVColorSpace space) {
    // Other colour spaces pass through as their number, which swscale's SWS_CS_ constants share.
    return space != AVCOL_SPC_UNSPECIFIED && space != AVCOL_SPC_RGB ? space : SWS_CS_DEFAULT;
}

RgbConverter::~RgbConverter() {
    sws_freeContext(sws_);
}

bool RgbConverter::Convert(const AVFrame* f, QImage& image) {
    if (!f || f->width <= 0 || f->height <= 0) return false;
    if (IsPlanarYuv8(static_cast<AVPixelFormat>(f->format))) {
        // Our own conversion, the one the drawing on parts of decoded
        // pictures uses too, so a part and a whole picture agree.
        if (image.width() != f->width || image.height() != f->height ||
            image.format() != QImage::Format_RGB32 || !image.isDetached() ||
            !HasRgbFramePadding(image))
            image = NewRgbFrame(f->width, f->height);
        return !image.isNull() && YuvToRgb(f, QRect(0, 0, f->width, f->height), image,
                                           f->colorspace, f->color_range == AVCOL_RANGE_JPEG);
    }
    bool fullRangeFormat = false;
    const AVPixelFormat format =
        WithoutFullRange(static_cast<AVPixelFormat>(f->format), &fullRangeFormat);
    const bool yuv = IsYuv(format);
    const int space = yuv ? SwsSpace(f->colorspace) : SWS_CS_DEFAULT;
    // The range is 1 when either the frame's colour_range says JPEG or the format was a J format,
    // else 0.
    const int range = yuv && (f->color_range == AVCOL_RANGE_JPEG || fullRangeFormat);
    // format_ holds the frame's own format, so a J format and its plain twin get separate
    // contexts.
    if (!sws_ || width_ != f->width || height_ != f->height || format_ != f->format ||
        space_ != space || range_ != range) {
        sws_freeContext(sws_);
        // Cleared first so that a failed rebuild never matches the cache and the next call tries
        // again.
        format_ = -1;
        // Same size in and out: only the colour conversion runs.
        sws_ = sws_getContext(f->width, f->height, format, f->width, f->height, AV_PIX_FMT_RGB32,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws_) return false;
        if (yuv) {
            const int* coefficients = sws_getCoefficients(space);
            // Source coefficients with the picture's range, RGB output at full range, brightness
            // 0, contrast and saturation 1.0 in 16.16 fixed point.
            sws_setColorspaceDetails(sws_, coefficients, range, coefficients, 1, 0, 1 << 16,
                                     1 << 16);
        }
        width_ = f->width;
        height_ = f->height;
        format_ = f->format;
        space_ = space;
        range_ = range;
    }
    if (image.width() != f->width || image.height() != f->height ||
        image.format() != QImage::Format_RGB32 || !image.isDetached() || !HasRgbFramePadding(image))
        image = NewRgbFrame(f->width, f->height);
    if (image.isNull()) return false;
    // AV_PIX_FMT_RGB32 is the native-endian 0xAARRGGBB word that QImage uses.
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    // sws_scale returns the rows it wrote; fewer than the picture's height counts as failure.
    if (sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, dstStride) != f->height)
        return false;
    // RGB32 wants an opaque alpha byte; sources with alpha carry theirs over.
    if (HasAlpha(format)) {
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) row[x] |= 0xff000000u;
        }
    }
    return true;
}

YuvConverter::~YuvConverter() {
    sws_freeContext(sws_);
}

bool YuvConverter::Convert(const QImage& image, AVFrame* out, AVColorSpace space,
                           AVColorRange range) {
    const int sp = SwsSpace(space);
    const int rg = range == AVCOL_RANGE_JPEG;
    bool fullRangeOut = false;
    const AVPixelFormat plainOut =
        WithoutFullRange(static_cast<AVPixelFormat>(out->format), &fullRangeOut);
    // Same size into planar YUV: our own conversion, the one the drawing on
    // parts of decoded pictures uses too.
    if (image.width() == out->width && image.height() == out->height &&
        IsPlanarYuv8(static_cast<AVPixelFormat>(out->format)))
        return RgbToYuv(image, QRect(0, 0, out->width, out->height), out, space,
                        rg || fullRangeOut);
    if (!sws_ || inW_ != image.width() || inH_ != image.height() || outW_ != out->width ||
        outH_ != out->height || format_ != out->format || space_ != sp || range_ != rg) {
        sws_freeContext(sws_);
        format_ = -1;
        const AVPixelFormat format = plainOut;
        // Bicubic, as FFmpeg's scale filter, when the size changes.
        const bool scaled = image.width() != out->width || image.height() != out->height;
        sws_ =
            sws_getContext(image.width(), image.height(), AV_PIX_FMT_RGB32, out->width, out->height,
                           format, scaled ? SWS_BICUBIC : SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws_) return false;
        if (IsYuv(format)) {
            const int* coefficients = sws_getCoefficients(sp);
            // The reverse of RgbConverter's setup: the RGB source is full range, and the output
            // range is rg or the J format's.
            sws_setColorspaceDetails(sws_, coefficients, 1, coefficients, rg || fullRangeOut, 0,
                                     1 << 16, 1 << 16);
        }
        inW_ = image.width();
        inH_ = image.height();
        outW_ = out->width;
        outH_ = out->height;
        format_ = out->format;
        space_ = sp;
        range_ = rg;
    }
    const uint8_t* src[4] = {image.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    return sws_scale(sws_, src, srcStride, 0, image.height(), out->data, out->linesize) ==
           out->height;
}

FrameScaler::~FrameScaler() {
    sws_freeContext(sws_);
}

bool FrameScaler::Convert(const AVFrame* in, AVFrame* out) {
    bool inFull = false, outFull = false;
    const AVPixelFormat inFormat =
        WithoutFullRange(static_cast<AVPixelFormat>(in->format), &inFull);
    const AVPixelFormat outFormat =
        WithoutFullRange(static_cast<AVPixelFormat>(out->format), &outFull);
    const bool scaled = in->width != out->width || in->height != out->height;
    // sws_getCachedContext keeps the context when its arguments are unchanged and replaces it
    // otherwise. It does not compare colour details, so those are set again on every call.
    sws_ = sws_getCachedContext(sws_, in->width, in->height, inFormat, out->width, out->height,
                                outFormat, scaled ? SWS_BICUBIC : SWS_BILINEAR, nullptr, nullptr,
                                nullptr);
    if (!sws_) return false;
    // Both sides use the input picture's colour space, so out->colorspace plays no part. Only the
    // ranges may differ.
    const int* coefficients = sws_getCoefficients(SwsSpace(in->colorspace));
    sws_setColorspaceDetails(sws_, coefficients, inFull || in->color_range == AVCOL_RANGE_JPEG,
                             coefficients, outFull || out->color_range == AVCOL_RANGE_JPEG, 0,
                             1 << 16, 1 << 16);
    return sws_scale(sws_, in->data, in->linesize, 0, in->height, out->data, out->linesize) ==
           out->height;
}

}  // namespace media
