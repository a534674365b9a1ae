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

// Decoded picture -> QImage::Format_RGB32 at the picture's size.
class RgbConverter {
  public:
    RgbConverter() = default;
    ~RgbConverter();
    RgbConverter(const RgbConverter&) = delete;
    RgbConverter& operator=(const RgbConverter&) = delete;

    // Writes `f` into `image`, which is (re)allocated when it is not an
    // RGB32 image of the picture's size. False when the format cannot be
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

}  // namespace media
