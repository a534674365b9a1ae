#pragma once
// The single effects of the chain, as the row bands run them. Values arrive
// already limited to their ranges and non-zero; the order in which they run
// is the chain's business (EffectChain.cpp), the bands and threads are
// EffectBands'.
//
// The effects were first written to work in place, rows from the top and
// pixels from the left; their results are defined by that order. Here every
// neighbourhood effect reads a source plane that stays untouched while it
// runs and writes a separate plane, so a band never reads a neighbour's
// half-written rows. Blur and sharpen also read their own results (pixels
// above and to the left): they take those from the output plane, and
// EffectBands lets a row start only as far as the rows it reads are done.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "layers/WorkBitmap.h"

namespace effects {

inline uint8_t Clamp8(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// --- Colour steps (ColourEffects.cpp) ---------------------------------------
// Brightness, contrast, saturation and the old-film fade change each pixel
// on its own, so the chain gathers consecutive ones into one program that
// runs over a row while it is in the cache.

using ByteTable = std::array<uint8_t, 256>;

ByteTable BrightnessTable(int b);  // -255..255
ByteTable ContrastTable(int k);    // -255..255

// Colour steps in the order they were added. Consecutive channel maps fold
// into one table; a saturation takes the channels through the pending table
// first. Built once per frame, then applied by every band at once (const).
class ToneProgram {
  public:
    // Every channel c becomes table[c].
    void MapChannels(const ByteTable& table);
    // Saturation with a in 0..510: 256 leaves colours as they are, 0 is grey.
    void Saturate(int a);
    bool IsEmpty() const { return steps_.empty() && !mapsChannels_; }

    // Runs the program on `pixels` 24-bit pixels.
    void Apply(uint8_t* row, int pixels) const;
    // Runs it on a row of 32-bit frame pixels (bytes B, G, R, A) on their
    // way into the 24-bit `out`, which must not overlap `frameRow`.
    void ApplyFromFrame(const uint8_t* frameRow, uint8_t* out, int pixels) const;

  private:
    // A saturation, its channels first through `channels` when
    // `mapsChannels`.
    struct Step {
        ByteTable channels;
        bool mapsChannels;
        int a;
    };
    std::vector<Step> steps_;
    ByteTable pending_ = Identity();
    bool mapsChannels_ = false;

    static ByteTable Identity();
    void ApplyBlocks(const uint8_t* in, int inBytes, uint8_t* out, int pixels) const;
};

// Adds noise of amplitude n (1..255) to a row. Each row has a generator of
// its own, seeded from the frame's seed and the row's index, so that the
// numbers a pixel gets do not depend on how the frame is split into bands.
void NoiseRow(uint8_t* row, int pixels, int n, uint64_t frameSeed, int y);

// --- Picture steps ----------------------------------------------------------

// The rows of a 24-bit working plane, or of a ring of rows that holds a
// plane's rows only while they are needed: row y lives in slot y & mask.
class PlaneRows {
  public:
    PlaneRows(uint8_t* bits, int width, int height, int mask)
        : bits_(bits), width_(width), height_(height), mask_(mask) {}
    explicit PlaneRows(WorkBitmap& plane)
        : PlaneRows(plane.Bits(), plane.Width(), plane.Height(), -1) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint8_t* Row(int y) const {
        return bits_ + static_cast<ptrdiff_t>(y & mask_) * width_ * WorkBitmap::kBytesPerPixel;
    }

  private:
    uint8_t* bits_;
    int width_;
    int height_;
    int mask_;
};

// OrientationEffects.cpp: `out` gets the row's pixels right to left.
void MirrorRow(const uint8_t* row, uint8_t* out, int pixels);

// NeighbourEffects.cpp. Each makes output rows [y0, y1) of `out` from `in`
// (same size, never the same rows).
void MosaicRows(const PlaneRows& in, const PlaneRows& out, int n, int y0, int y1);  // 1..100
void EmbossRows(const PlaneRows& in, const PlaneRows& out, int y0, int y1);

// One blur pass of radius r (the blur of strength n runs r = n down to 1)
// and the sharpen of distance n (1..10), over the pixels [x0, x1) of row y.
// They read `out` for the pixels in rows above y and left of x in row y,
// which must be done; the row they depend on is DependencyRow.
void BlurPixels(const PlaneRows& in, const PlaneRows& out, int r, int y, int x0, int x1);
void SharpenPixels(const PlaneRows& in, const PlaneRows& out, int n, int y, int x0, int x1);
// The one earlier row of which row y's pixel x reads the pixels up to
// column x + reach (reach being r or n); -1 for the top row, which reads
// only itself.
inline int DependencyRow(int y, int reach) {
    return y == 0 ? -1 : std::max(y - reach, 0);
}

}  // namespace effects
