/*
 * Checks SmoothResize, which scales one WorkBitmap into a destination of another size by mixing
 * four neighbouring source pixels with 15-bit fixed-point weights. ReferenceResize restates that
 * arithmetic pixel by pixel, and a random sweep must match it byte for byte. Hand-worked cases pin
 * where weights and mixes truncate. Other cases cover equal sizes, a one-row source, a one-column
 * source and an empty destination, which take their own paths.
 */
#include <gtest/gtest.h>

#include <random>

#include "layers/pixel/PixelOps.h"
#include "tests/layers/pixel/pixel_fixtures.h"

namespace {

// The scaling written out per pixel from the definition.
WorkBitmap ReferenceResize(const WorkBitmap& s, int width, int height) {
    WorkBitmap d(width, height);
    // The step spans Width - 1, not Width, so the last destination column stays short of the last
    // source column and reads it only as a fraction. For 2 to 3 wide this gives 1 x 32768 / 3 =
    // 10922, truncated.
    const long long stepX = (s.Width() - 1) * 32768LL / width;
    const long long stepY = (s.Height() - 1) * 32768LL / height;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const long long sx = i * stepX, sy = j * stepY;
            const int x0 = static_cast<int>(sx / 32768), y0 = static_cast<int>(sy / 32768);
            const long long fx = sx % 32768, fy = sy % 32768;
            // Only w10 and w11 are divided; w00 and w01 take what is left. So w00 + w10 = 32768 -
            // fy and w01 + w11 = fy, and the four weights always sum to exactly 32768. A flat
            // colour therefore comes out unchanged.
            const long long w10 = fx * (32768 - fy) / 32768;
            const long long w00 = 32768 - fy - w10;
            const long long w11 = fx * fy / 32768;
            const long long w01 = fy - w11;
            // The clamp matters only for a one-row source, where stepY is 0 and y0 is 0. For two
            // or more rows, a step over Height - 1 keeps y0 at most Height - 2, just as stepX
            // keeps x0 + 1 inside the row.
            const int y1 = y0 == s.Height() - 1 ? y0 : y0 + 1;
            const Bgr p00 = PixelAt(s, x0, y0), p10 = PixelAt(s, x0 + 1, y0);
            const Bgr p01 = PixelAt(s, x0, y1), p11 = PixelAt(s, x0 + 1, y1);
            Bgr out;
            for (int k = 0; k < 3; ++k) {
                // The weighted sum is divided and truncated, never rounded, so mixes can land one
                // level low.
                out[k] = static_cast<int>(
                    (p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11) / 32768);
            }
            SetPixel(d, i, j, out);
        }
    }
    return d;
}

// Equal sizes must come out as a plain copy. The stepping in ReferenceResize would not give one:
// 13 wide gives a step of 12 x 32768 / 13 = 30247, which mixes column 1 into column 0. This case
// is expected to bypass the mixing.
TEST(SmoothResize, EqualSizeIsAnExactCopy) {
    std::mt19937 rng(1);
    const WorkBitmap source = RandomBitmap(13, 7, rng);
    WorkBitmap destination(13, 7);
    SmoothResize(source, destination);
    EXPECT_TRUE(destination == source);
}

TEST(SmoothResize, FifteenBitWeightsByHand) {
    // 2 x 2 to 3 x 3: step 32768 / 3 = 10922. At (1, 1) fx = fy = 10922 and
    // the weights are w10 = 7281, w00 = 14565, w11 = 3640, w01 = 7282.
    WorkBitmap source(2, 2);
    SetPixel(source, 0, 0, {0, 10, 255});
    SetPixel(source, 1, 0, {100, 20, 0});
    SetPixel(source, 0, 1, {200, 30, 0});
    SetPixel(source, 1, 1, {255, 40, 255});
    WorkBitmap destination(3, 3);
    SmoothResize(source, destination);
    const Bgr expected[3][3] = {
        {{0, 10, 255}, {33, 13, 170}, {66, 16, 85}},
        // (100 x 7281 + 200 x 7282 + 255 x 3640) >> 15 = 94, where exact
        // thirds would give 95.
        {{66, 16, 170}, {94, 19, 141}, {123, 23, 113}},
        {{133, 23, 85}, {156, 26, 113}, {179, 29, 141}},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(destination, x, y), expected[y][x]);
}

TEST(SmoothResize, DownscaleTruncatesTheMix) {
    // 3 x 2 to 2 x 3: (1, 1) samples column 1 at fy = 10922:
    // (0 x 21846 + 255 x 10922) >> 15 = 84, not 85.
    WorkBitmap source(3, 2);
    // Only the centre of the bottom row is white. 3 to 2 wide steps by exactly 32768, so
    // destination column 1 has fx 0 and reads source column 1 alone.
    SetPixel(source, 1, 1, {255, 255, 255});
    WorkBitmap destination(2, 3);
    SmoothResize(source, destination);
    EXPECT_EQ(PixelAt(destination, 1, 1), (Bgr{84, 84, 84}));
    EXPECT_EQ(PixelAt(destination, 1, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(PixelAt(destination, 1, 2), (Bgr{169, 169, 169}));  // fy = 21844
}

TEST(SmoothResize, OneRowSourceMixesWithinItsOnlyRow) {
    WorkBitmap source(3, 1);
    SetPixel(source, 0, 0, {10, 0, 0});
    SetPixel(source, 1, 0, {21, 100, 0});
    SetPixel(source, 2, 0, {200, 0, 255});
    WorkBitmap destination(4, 3);
    SmoothResize(source, destination);
    // Step 16384: columns 0, 0.5, 1 and 1.5 of the source, halves truncated.
    const Bgr row[4] = {{10, 0, 0}, {15, 50, 0}, {21, 100, 0}, {110, 50, 127}};
    // With one source row stepY is 0, so every destination row repeats the same mixed row.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(destination, x, y), row[x]) << x << "," << y;
}

// A one-column source is not mixed at all: destination row y copies source row y / 2 (6 rows from
// 3). This differs from ReferenceResize, which needs a second column, so the random sweep draws
// sizes from 2 up.
TEST(SmoothResize, OnePixelWideSourceReplicatesNearest) {
    WorkBitmap source(1, 3);
    SetPixel(source, 0, 0, {1, 2, 3});
    SetPixel(source, 0, 1, {100, 110, 120});
    SetPixel(source, 0, 2, {250, 240, 230});
    WorkBitmap destination(4, 6);
    SmoothResize(source, destination);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(destination, x, y), PixelAt(source, 0, y / 2)) << x << "," << y;
    }
}

TEST(SmoothResize, MatchesReferenceOnRandomSizes) {
    std::mt19937 rng(3);
    // Independent widths and heights from 2 to 60 mix upscales and downscales on each axis. The
    // first mismatch stops the loop and prints both sizes.
    std::uniform_int_distribution<int> size(2, 60);
    for (int round = 0; round < 100; ++round) {
        const WorkBitmap source = RandomBitmap(size(rng), size(rng), rng);
        const int w = size(rng), h = size(rng);
        WorkBitmap destination(w, h);
        SmoothResize(source, destination);
        ASSERT_TRUE(destination == ReferenceResize(source, w, h))
            << source.Width() << "x" << source.Height() << " -> " << w << "x" << h;
    }
}

TEST(SmoothResize, EmptyDestinationIsLeftAlone) {
    std::mt19937 rng(5);
    const WorkBitmap source = RandomBitmap(4, 4, rng);
    // A default WorkBitmap has no pixels. SmoothResize must leave it empty rather than give it the
    // source's size.
    WorkBitmap empty;
    SmoothResize(source, empty);
    EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
