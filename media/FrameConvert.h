#pragma once
// Colour conversions between decoded pictures and the 32-bit RGB frames the
// frame pass draws on, each with its scaler context kept while the picture
// format stays the same. Used by the decoder and the encoder.

#include <QImage>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace media {

// The full-range ("J") YUV formats are the plain ones with full range;
// swscale wants the plain format and the range given apart.
AVPixelFormat WithoutFullRange(AVPixelFormat format, bool* fullRange);
// The swscale colour space of a picture's colour space (the default for
// unspecified ones).
int SwsSpace(AVColorSpace space);

// A QImage::Format_RGB32 image for swscale to write into. swscale's vector
// code writes whole blocks of pixels, so a row whose width is not a multiple
// of 16 gets a few pixels written past its end, and the last row past the end
// of the buffer: rows here are padded to whole 64-byte blocks and one more
// block follows the last row. Null when the memory cannot be had.
QImage NewRgbFrame(int width, int height);
// Whether swscale may write `image` at its full width (NewRgbFrame's rows).
bool HasRgbFramePadding(const QImage& image);

// Decoded picture -> QImage::Format_RGB32 at the picture's size.
class RgbConverter {
  public:
    RgbConverter() = default;
    ~RgbConverter();
    RgbConverter(const RgbConverter&) = delete;
    RgbConverter& operator=(const RgbConverter&) = delete;

    // Writes `f` into `image`, which is (re)allocated (NewRgbFrame) when it
    // is not a padded, unshared RGB32 image of the picture's size. False when the format cannot be
    // converted.
    bool Convert(const AVFrame* f, QImage& image);

  private:
    SwsContext* sws_ = nullptr;
    int width_ = 0, height_ = 0, format_ = -1, space_ = -1, range_ = -1;
};

// QImage::Format_RGB32 -> an encoder's picture format and size (scaling on
// the way), in the colour space and range given.
class YuvConverter {
  public:
    YuvConverter() = default;
    ~YuvConverter();
    YuvConverter(const YuvConverter&) = delete;
    YuvConverter& operator=(const YuvConverter&) = delete;

    // `out` must have its format, width and height set and a buffer.
    bool Convert(const QImage& image, AVFrame* out, AVColorSpace space, AVColorRange range);

  private:
    SwsContext* sws_ = nullptr;
    int inW_ = 0, inH_ = 0, outW_ = 0, outH_ = 0, format_ = -1, space_ = -1, range_ = -1;
};

// A decoded picture -> another picture format and size (an encoder's),
// staying in YUV; same colour space both sides.
class FrameScaler {
  public:
    FrameScaler() = default;
    ~FrameScaler();
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;

    // `out` must have its format, width and height set and a buffer.
    bool Convert(const AVFrame* in, AVFrame* out);

  private:
    SwsContext* sws_ = nullptr;
};

}  // namespace media
