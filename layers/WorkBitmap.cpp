/*
 * Holds packed 24-bit BGR pixels in one allocation and moves them to and from QImage. Every
 * constructor allocates through Uninitialised and then clears, copies or converts all bytes. Copy
 * and move assignment hand out fresh stamps. Non-const Row and Bits set the written flag, which
 * the next Stamp call turns into a new number. CopyTo clips the bitmap against the target at an
 * offset: it writes bytes directly for 32-bit formats and goes pixel by pixel otherwise.
 */
#include "layers/WorkBitmap.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cstring>
#include <utility>

WorkBitmap WorkBitmap::Uninitialised(int width, int height) {
    WorkBitmap b;
    if (width > 0 && height > 0) {
        b.width_ = width;
        b.height_ = height;
        // The size is computed in size_t so it cannot overflow int: 1920 x 1080 gives 6,220,800
        // bytes. The bytes are left undetermined.
        b.pixels_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(width) * height *
                                                              kBytesPerPixel);
    }
    return b;
}

WorkBitmap::WorkBitmap(int width, int height) {
    *this = Uninitialised(width, height);
    // An empty bitmap has no buffer to clear.
    if (pixels_) std::memset(pixels_.get(), 0, static_cast<size_t>(Stride()) * height_);
}

WorkBitmap::WorkBitmap(const QImage& image) : WorkBitmap(image, image.rect()) {}

WorkBitmap::WorkBitmap(const QImage& image, const QRect& region) {
    const QRect r = region.intersected(image.rect());
    // A region that misses the image gives an empty bitmap.
    if (r.isEmpty()) return;
    // RGB32 and ARGB32 rows are 0xAARRGGBB words: little-endian bytes B, G, R, A.
    const QImage::Format f = image.format();
    const bool direct = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32;
    // Other formats are converted first, so every row can be read at four bytes a pixel.
    const QImage src = direct ? image : image.convertToFormat(QImage::Format_RGB32);
    *this = Uninitialised(r.width(), r.height());
    for (int y = 0; y < height_; ++y) {
        // Byte 3, the alpha, is skipped: the pixel 0xFF112233 is stored as 33, 22, 11.
        const uint8_t* in = src.constScanLine(r.top() + y) + r.left() * 4;
        uint8_t* out = Row(y);
        for (int x = 0; x < width_; ++x) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            in += 4;
            out += 3;
        }
    }
}

WorkBitmap::WorkBitmap(const WorkBitmap& other) {
    *this = Uninitialised(other.width_, other.height_);
    if (pixels_)
        std::memcpy(pixels_.get(), other.pixels_.get(), static_cast<size_t>(Stride()) * height_);
}

WorkBitmap& WorkBitmap::operator=(const WorkBitmap& other) {
    // Copying into a temporary and move-assigning it gives this bitmap a fresh stamp.
    if (this != &other) *this = WorkBitmap(other);
    return *this;
}

WorkBitmap::WorkBitmap(WorkBitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::move(other.pixels_)) {
    // The moved-from bitmap is now empty, so it takes a new number. This one keeps the number its
    // member initialiser gave it.
    other.stamp_.store(NewStamp(), std::memory_order_relaxed);
}

WorkBitmap& WorkBitmap::operator=(WorkBitmap&& other) noexcept {
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        pixels_ = std::move(other.pixels_);
        other.stamp_.store(NewStamp(), std::memory_order_relaxed);
    }
    // Even self-assignment renews the stamp and clears the written flag.
    stamp_.store(NewStamp(), std::memory_order_relaxed);
    written_.store(false, std::memory_order_relaxed);
    return *this;
}

uint64_t WorkBitmap::NewStamp() {
    static std::atomic<uint64_t> next{1};
    // The counter starts at 1 and each call returns a distinct number; relaxed order is enough
    // because only uniqueness matters.
    return next.fetch_add(1, std::memory_order_relaxed);
}

uint64_t WorkBitmap::Stamp() const {
    // Testing and clearing the flag in one exchange means any writes between two calls yield
    // exactly one new number.
    if (written_.exchange(false, std::memory_order_relaxed))
        stamp_.store(NewStamp(), std::memory_order_relaxed);
    return stamp_.load(std::memory_order_relaxed);
}

void WorkBitmap::CopyTo(QImage& image) const {
    CopyTo(image, QPoint(0, 0));
}

void WorkBitmap::CopyTo(QImage& image, const QPoint& at) const {
    if (IsEmpty() || image.isNull()) return;
    const QRect target = QRect(at, QSize(width_, height_)).intersected(image.rect());
    if (target.isEmpty()) return;
    // When `at` is negative these skip into the bitmap: at (-5, -2), copying starts at bitmap
    // column 5, row 2.
    const int x0 = target.left() - at.x();
    const int y0 = target.top() - at.y();
    const QImage::Format f = image.format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
        f == QImage::Format_ARGB32_Premultiplied) {
        for (int y = 0; y < target.height(); ++y) {
            const uint8_t* in = Row(y0 + y) + x0 * 3;
            uint8_t* out = image.scanLine(target.top() + y) + target.left() * 4;
            for (int x = 0; x < target.width(); ++x) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                // With an opaque alpha, the colour bytes are also valid premultiplied values.
                out[3] = 0xff;
                in += 3;
                out += 4;
            }
        }
        return;
    }
    for (int y = 0; y < target.height(); ++y) {
        const uint8_t* in = Row(y0 + y) + x0 * 3;
        for (int x = 0; x < target.width(); ++x, in += 3)
            image.setPixel(target.left() + x, target.top() + y, qRgb(in[2], in[1], in[0]));
    }
}

QImage WorkBitmap::ToImage() const {
    QImage image(width_, height_, QImage::Format_RGB32);
    CopyTo(image);
    return image;
}

bool WorkBitmap::operator==(const WorkBitmap& other) const {
    if (width_ != other.width_ || height_ != other.height_) return false;
    // Empty bitmaps of equal size compare equal without touching their absent buffers.
    return IsEmpty() || std::memcmp(pixels_.get(), other.pixels_.get(),
                                    static_cast<size_t>(Stride()) * height_) == 0;
}
