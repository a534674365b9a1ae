#pragma once
// The 24-bit working bitmap of the renderers and the effect filter: three
// bytes a pixel in blue, green, red order, rows from the top down, no row
// padding. Masks are WorkBitmaps whose channels hold coverage 0..255.

#include <atomic>
#include <cstdint>
#include <memory>

class QImage;
class QPoint;
class QRect;

class WorkBitmap {
  public:
    static constexpr int kBytesPerPixel = 3;

    WorkBitmap() = default;
    // Blank bitmap: every pixel black (all zero). Non-positive sizes give an
    // empty bitmap.
    WorkBitmap(int width, int height);
    // Same size as the image, pixels converted to 24 bits (alpha dropped).
    explicit WorkBitmap(const QImage& image);
    // The part of the image inside `region` (clipped to the image), so that
    // a renderer touching a small area converts only that area.
    WorkBitmap(const QImage& image, const QRect& region);

    WorkBitmap(const WorkBitmap& other);
    WorkBitmap& operator=(const WorkBitmap& other);
    WorkBitmap(WorkBitmap&& other) noexcept;
    WorkBitmap& operator=(WorkBitmap&& other) noexcept;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
    int Stride() const { return width_ * kBytesPerPixel; }

    uint8_t* Row(int y) {
        MarkWritten();
        return pixels_.get() + static_cast<std::ptrdiff_t>(y) * Stride();
    }
    const uint8_t* Row(int y) const {
        return pixels_.get() + static_cast<std::ptrdiff_t>(y) * Stride();
    }
    uint8_t* Bits() {
        MarkWritten();
        return pixels_.get();
    }
    const uint8_t* Bits() const { return pixels_.get(); }

    // Plain copy of the pixels onto the image at (0, 0), no blending; the
    // image keeps its size and format (rows or columns beyond either are
    // left alone). 32-bit images get an opaque alpha byte.
    void CopyTo(QImage& image) const;
    // The same with this bitmap's top left corner at `at` in the image,
    // clipped at every edge.
    void CopyTo(QImage& image, const QPoint& at) const;
    // A QImage (RGB32) holding a copy of the pixels.
    QImage ToImage() const;

    // Exact pixel equality of size and content.
    bool operator==(const WorkBitmap& other) const;

    // A number for the pixels as they are now, so that a cache can tell
    // they stayed without comparing them: every bitmap made or assigned gets
    // a number no other had, and so do pixels handed out for writing (Row,
    // Bits) by the next call. Pointers taken before a call and written
    // through after it are not seen: take them afresh for every change.
    uint64_t Stamp() const;

  private:
    // Allocates without clearing: for constructors that overwrite every byte.
    static WorkBitmap Uninitialised(int width, int height);

    static uint64_t NewStamp();
    void MarkWritten() {
        // A store only the first time, so rows written from several threads
        // do not pass the flag's cache line between them.
        if (!written_.load(std::memory_order_relaxed))
            written_.store(true, std::memory_order_relaxed);
    }

    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<uint8_t[]> pixels_;
    mutable std::atomic<uint64_t> stamp_{NewStamp()};
    mutable std::atomic<bool> written_{false};
};
