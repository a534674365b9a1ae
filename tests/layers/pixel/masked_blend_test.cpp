/*
 * Tests for the masked and mode blends. Single-pixel cases check the channel arithmetic against
 * hand-worked values, and placements at every edge check clipping. Random pictures are compared
 * against ReferenceBlend, a plain per-channel loop that calls BlendChannel and then
 * BlendedChannel. BlendChannel is checked by hand and against ModeByTable for every pair of
 * channel values. ModeBlend also keeps the mode result in the colour picture, so its tests compare
 * both bitmaps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "layers/pixel/PixelOps.h"
#include "tests/layers/pixel/pixel_fixtures.h"

namespace {

// Straightforward per-pixel version of the blends, for comparison.
void ReferenceBlend(WorkBitmap& colour, const WorkBitmap& mask, WorkBitmap& destination,
                    BlendMode mode, bool writeBack, int opacity, int left, int top) {
    // Walks every picture pixel, offsets it by (left, top) and skips any that land outside the
    // destination; the fast blends must clip the same way, neither wrapping nor shifting. The mask
    // is read at picture coordinates, like the colour.
    for (int j = 0; j < colour.Height(); ++j) {
        for (int i = 0; i < colour.Width(); ++i) {
            const int x = left + i, y = top + j;
            if (x < 0 || y < 0 || x >= destination.Width() || y >= destination.Height()) continue;
            for (int k = 0; k < 3; ++k) {
                uint8_t& d = destination.Row(y)[3 * x + k];
                uint8_t& c = colour.Row(j)[3 * i + k];
                const int combined = BlendChannel(mode, c, d);
                // With writeBack the mode result replaces the colour byte, which is what ModeBlend
                // does; the MaskedBlend tests pass false, so the picture stays as given.
                if (writeBack) c = static_cast<uint8_t>(combined);
                d = static_cast<uint8_t>(
                    BlendedChannel(d, combined, mask.Row(j)[3 * i + k], opacity));
            }
        }
    }
}

// One grey value per field, applied to all three channels of a 1 x 1 bitmap.
struct OnePixel {
    int colour, destination, mask, opacity, expected;
};

TEST(MaskedBlend, ChannelArithmetic) {
    const OnePixel cases[] = {
        {255, 0, 255, 255, 254},  // full coverage stops one step short: floor(255 * 255 / 256)
        {0, 255, 255, 255, 0},    // floor(-65025 / 256) = -255
        {0, 1, 255, 255, 0},      // floor(-255 / 256) = -1: floors, not truncates
        {100, 50, 128, 255, 75},  // half coverage: 50 + floor(128 * 50 / 256)
        {100, 50, 128, 128, 50},  // a = 128 - 127 = 1: floor(50 / 256) = 0
        {50, 100, 128, 128, 99},  // a = 1 towards darker: floor(-50 / 256) = -1
        {255, 0, 200, 100, 44},   // a = 200 - 155 = 45: floor(45 * 255 / 256)
        {255, 0, 100, 100, 0},    // a = 100 - 155 < 0 clamps to 0
        {255, 9, 255, 0, 9},      // opacity 0 changes nothing
        {255, 9, 0, 255, 9},      // mask 0 changes nothing
        {37, 37, 255, 255, 37},   // colour equal to the destination
    };
    for (const OnePixel& c : cases) {
        const WorkBitmap colour = Filled(1, 1, {c.colour, c.colour, c.colour});
        const WorkBitmap mask = Filled(1, 1, {c.mask, c.mask, c.mask});
        WorkBitmap destination = Filled(1, 1, {c.destination, c.destination, c.destination});
        // MaskedBlend uses the colour as it is, as the reference does with Normal, so these cases
        // test only the coverage and floored step.
        MaskedBlend(colour, mask, destination, c.opacity, 0, 0);
        EXPECT_EQ(PixelAt(destination, 0, 0), (Bgr{c.expected, c.expected, c.expected}))
            << "colour " << c.colour << " over " << c.destination << ", mask " << c.mask
            << ", opacity " << c.opacity;
    }
}

TEST(MaskedBlend, MaskChannelsCoverTheirOwnColourChannel) {
    const WorkBitmap colour = Filled(1, 1, {255, 255, 255});
    // Each mask channel covers only its own colour channel: 255 over black with masks 0, 128 and
    // 255 gives 0, floor(128 * 255 / 256) = 127 and floor(255 * 255 / 256) = 254.
    const WorkBitmap mask = Filled(1, 1, {0, 128, 255});
    WorkBitmap destination(1, 1);
    MaskedBlend(colour, mask, destination, 255, 0, 0);
    EXPECT_EQ(PixelAt(destination, 0, 0), (Bgr{0, 127, 254}));
}

TEST(MaskedBlend, ClipsAtEveryEdgeWithoutWrapping) {
    // A distinct colour per picture pixel, so a wrapped or shifted write
    // shows up as a wrong value somewhere.
    WorkBitmap colour(4, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) SetPixel(colour, i, j, {10 + 20 * i, 10 + 60 * j, 200});
    const WorkBitmap mask = Filled(4, 3, {255, 255, 255});
    // On the 7 x 6 destination these overhang each side and corner, lie wholly outside to the
    // left, right, top or bottom ({-4, 0}, {7, 1}, {0, -3}, {2, 6}, {-9, -9}), or fit inside ({1,
    // 1}).
    const int positions[][2] = {{-2, -1}, {5, -2}, {-3, 3}, {5, 4},  {-4, 0}, {7, 1},
                                {0, -3},  {2, 6},  {1, 1},  {-1, 2}, {-9, -9}};
    for (const auto& [left, top] : positions) {
        WorkBitmap destination = Filled(7, 6, {1, 2, 3});
        WorkBitmap expected = destination;
        // ReferenceBlend takes the colour by non-const reference even when writeBack is false, so
        // it gets a copy.
        WorkBitmap colourCopy = colour;
        ReferenceBlend(colourCopy, mask, expected, BlendMode::Normal, false, 255, left, top);
        MaskedBlend(colour, mask, destination, 255, left, top);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 7; ++x) {
                const int i = x - left, j = y - top;
                const bool inside = i >= 0 && i < 4 && j >= 0 && j < 3;
                // Destination {1, 2, 3} with full mask and opacity gives a = 255. For example,
                // blue at i = 0 is 1 + floor(255 * 9 / 256) = 9, and green at j = 2 is 2 +
                // floor(255 * 128 / 256) = 129.
                const Bgr want = inside ? Bgr{1 + FloorDiv256(255 * (10 + 20 * i - 1)),
                                              2 + FloorDiv256(255 * (10 + 60 * j - 2)),
                                              3 + FloorDiv256(255 * (200 - 3))}
                                        : Bgr{1, 2, 3};
                ASSERT_EQ(PixelAt(destination, x, y), want)
                    << "picture at (" << left << ", " << top << "), pixel (" << x << ", " << y
                    << ")";
            }
        }
        // Whole-bitmap equality with the reference also cross-checks the hand formula above.
        EXPECT_TRUE(destination == expected);
    }
}

TEST(MaskedBlend, MatchesReferenceOnRandomPictures) {
    // The fixed seed makes each round repeatable. With sizes up to 40 and positions within ±45,
    // many pictures lie partly or wholly off the destination, and opacity 0 is among the values
    // drawn.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> size(1, 40), position(-45, 45), opacity(0, 255);
    for (int round = 0; round < 200; ++round) {
        const int w = size(rng), h = size(rng);
        WorkBitmap colour = RandomBitmap(w, h, rng);
        const WorkBitmap mask = RandomMask(w, h, rng);
        WorkBitmap destination = RandomBitmap(size(rng), size(rng), rng);
        WorkBitmap expected = destination;
        const int o = opacity(rng), left = position(rng), top = position(rng);
        ReferenceBlend(colour, mask, expected, BlendMode::Normal, false, o, left, top);
        MaskedBlend(colour, mask, destination, o, left, top);
        ASSERT_TRUE(destination == expected) << "round " << round;
    }
}

struct ModeCase {
    BlendMode mode;
    int c, d, expected;
};

TEST(BlendChannel, EveryModeByHand) {
    const ModeCase cases[] = {
        {BlendMode::Normal, 77, 200, 77},
        {BlendMode::LinearDodge, 100, 50, 150},
        {BlendMode::LinearDodge, 200, 100, 255},
        {BlendMode::LinearBurn, 100, 154, 0},  // c + d = 254: not above 254
        {BlendMode::LinearBurn, 100, 155, 0},  // c + d = 255: 255 - 255
        {BlendMode::LinearBurn, 100, 156, 1},
        {BlendMode::LinearBurn, 255, 255, 255},
        {BlendMode::LinearBurn, 0, 0, 0},
        {BlendMode::Multiply, 128, 128, 64},  // 16384 / 255 = 64.25
        {BlendMode::Multiply, 255, 255, 255},
        {BlendMode::Multiply, 255, 0, 0},
        {BlendMode::Screen, 128, 128, 192},  // 256 - 64
        {BlendMode::Screen, 0, 77, 77},
        {BlendMode::Screen, 255, 255, 255},
        {BlendMode::Lighten, 10, 20, 20},
        {BlendMode::Lighten, 30, 20, 30},
        {BlendMode::Darken, 10, 20, 10},
        {BlendMode::Darken, 30, 20, 20},
        {BlendMode::Exclusion, 255, 255, 2},  // 510 - 65025 / 128 = 510 - 508
        {BlendMode::Exclusion, 128, 128, 128},
        {BlendMode::Exclusion, 255, 0, 255},
        {BlendMode::Exclusion, 100, 200, 144},  // 300 - 20000 / 128 = 300 - 156
        {BlendMode::Difference, 90, 90, 0},
        {BlendMode::Difference, 30, 200, 170},
        {BlendMode::Difference, 200, 30, 170},
    };
    for (const ModeCase& c : cases) {
        EXPECT_EQ(BlendChannel(c.mode, c.c, c.d), c.expected)
            << "mode " << static_cast<int>(c.mode) << ", c " << c.c << ", d " << c.d;
    }
}

// The mode table written out plainly, for every pair of channel values.
int ModeByTable(int mode, int c, int d) {
    // The test below compares this against static_cast<BlendMode>(mode), so case k must match the
    // enum value k. Mode 0 and any value outside 1 to 8 return the colour unchanged.
    switch (mode) {
        case 1:
            return std::min(255, c + d);
        case 2:
            // For c + d = 255 both branches give 0, so testing above 254 rather than 255 changes
            // nothing; results are c + d - 255, floored at 0.
            return c + d > 254 ? c + d - 255 : 0;
        case 3:
            // Integer division truncates: 128 * 128 / 255 = 64.
            return d * c / 255;
        case 4:
            return c + d - d * c / 255;
        case 5:
            return std::max(c, d);
        case 6:
            return std::min(c, d);
        case 7:
            // Divides by 128, not 255: c = d = 255 gives 510 - 508 = 2, and c = 255, d = 0 gives
            // 255.
            return c + d - c * d / 128;
        case 8:
            return std::abs(c - d);
        default:
            return c;
    }
}

TEST(BlendChannel, EveryModeMatchesTheTableForAllInputs) {
    // Nine modes times 65536 pairs. ASSERT stops at the first mismatch rather than reporting
    // thousands.
    for (int mode = 0; mode <= 8; ++mode) {
        for (int c = 0; c < 256; ++c) {
            for (int d = 0; d < 256; ++d) {
                const int v = BlendChannel(static_cast<BlendMode>(mode), c, d);
                ASSERT_EQ(v, ModeByTable(mode, c, d))
                    << "mode " << mode << ", c " << c << ", d " << d;
                // Guards that the uint8_t write-back in the blends never needs to wrap.
                ASSERT_TRUE(v >= 0 && v <= 255) << mode << " " << c << " " << d << " -> " << v;
            }
        }
    }
}

TEST(ModeBlend, DifferenceOfEqualColoursBlendsBlack) {
    WorkBitmap colour = Filled(2, 2, {90, 40, 200});
    const WorkBitmap mask = Filled(2, 2, {255, 255, 255});
    WorkBitmap destination = Filled(3, 3, {90, 40, 200});
    // A 2 x 2 picture at (1, 1) covers destination pixels (1, 1) to (2, 2) only.
    ModeBlend(colour, mask, destination, BlendMode::Difference, 255, 1, 1);
    // The replacement is black and is kept in the picture; the destination
    // moves to within one step of black.
    EXPECT_EQ(PixelAt(colour, 0, 0), (Bgr{0, 0, 0}));
    // The floored step moves fully to black: 90 + floor(-22950 / 256) = 90 - 90 = 0, and likewise
    // 40 - 40 and 200 - 200.
    EXPECT_EQ(PixelAt(destination, 2, 2), (Bgr{0, 0, 0}));
    EXPECT_EQ(PixelAt(destination, 1, 1), (Bgr{0, 0, 0}));
    // Outside the picture, so unchanged.
    EXPECT_EQ(PixelAt(destination, 0, 0), (Bgr{90, 40, 200}));
}

TEST(ModeBlend, EveryModeMatchesReferenceIncludingTheRewrittenPicture) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> size(1, 30), position(-35, 35), opacity(0, 255);
    for (int mode = 0; mode <= 8; ++mode) {
        for (int round = 0; round < 30; ++round) {
            const int w = size(rng), h = size(rng);
            WorkBitmap colour = RandomBitmap(w, h, rng);
            const WorkBitmap mask = RandomMask(w, h, rng);
            WorkBitmap destination = RandomBitmap(size(rng), size(rng), rng);
            // expectedColour receives the reference's written-back mode results, to be compared
            // with the colour ModeBlend rewrites.
            WorkBitmap expectedColour = colour, expected = destination;
            const int o = opacity(rng), left = position(rng), top = position(rng);
            const auto m = static_cast<BlendMode>(mode);
            // writeBack true matches ModeBlend's rewrite of the picture, so both bitmaps must
            // agree afterwards.
            ReferenceBlend(expectedColour, mask, expected, m, true, o, left, top);
            ModeBlend(colour, mask, destination, m, o, left, top);
            ASSERT_TRUE(destination == expected) << "mode " << mode << ", round " << round;
            ASSERT_TRUE(colour == expectedColour) << "mode " << mode << ", round " << round;
        }
    }
}

}  // namespace
