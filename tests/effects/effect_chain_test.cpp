#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "effects/ApplyEffects.h"

namespace {

struct Bgr {
    int b, g, r;
    bool operator==(const Bgr&) const = default;
};

void PrintTo(const Bgr& p, std::ostream* os) {
    *os << "(" << p.b << "," << p.g << "," << p.r << ")";
}

Bgr At(const WorkBitmap& e, int x, int y) {
    const uint8_t* p = e.Row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

void Set(WorkBitmap& e, int x, int y, Bgr c) {
    uint8_t* p = e.Row(y) + x * 3;
    p[0] = static_cast<uint8_t>(c.b);
    p[1] = static_cast<uint8_t>(c.g);
    p[2] = static_cast<uint8_t>(c.r);
}

// Row-major pixels.
WorkBitmap Picture(int w, int h, std::initializer_list<Bgr> pixels) {
    WorkBitmap e(w, h);
    int i = 0;
    for (const Bgr& c : pixels) {
        Set(e, i % w, i / w, c);
        ++i;
    }
    return e;
}

// Row-major grey values, the same in all three channels.
WorkBitmap Greys(int w, int h, std::initializer_list<int> values) {
    WorkBitmap e(w, h);
    int i = 0;
    for (int v : values) {
        Set(e, i % w, i / w, {v, v, v});
        ++i;
    }
    return e;
}

std::vector<int> GreyValues(const WorkBitmap& e) {
    std::vector<int> out;
    for (int y = 0; y < e.Height(); ++y)
        for (int x = 0; x < e.Width(); ++x) {
            const Bgr p = At(e, x, y);
            EXPECT_TRUE(p.b == p.g && p.g == p.r) << "at " << x << "," << y;
            out.push_back(p.b);
        }
    return out;
}

WorkBitmap Textured(int w, int h, uint64_t seed = 7) {
    NoiseSource source(seed);
    WorkBitmap e(w, h);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < e.Stride(); ++i) e.Row(y)[i] = static_cast<uint8_t>(source.Below(256));
    return e;
}

WorkBitmap Filtered(WorkBitmap e, const EffectSettings& s, uint64_t seed = 1) {
    NoiseSource noise(seed);
    RunEffectChain(e, s, noise);
    return e;
}

Bgr FilteredOne(Bgr in, const EffectSettings& s) {
    return At(Filtered(Picture(1, 1, {in}), s), 0, 0);
}

const uint8_t* Limited(const WorkBitmap& e, int x, int y) {
    return e.Row(std::clamp(y, 0, e.Height() - 1)) + std::clamp(x, 0, e.Width() - 1) * 3;
}

// Plain transcriptions of blur and sharpen: one pixel at a time, in place,
// every coordinate limited. The filter's faster paths must match them.
WorkBitmap ReferenceBlur(WorkBitmap e, int n) {
    for (int r = n; r >= 1; --r)
        for (int y = 0; y < e.Height(); ++y)
            for (int x = 0; x < e.Width(); ++x) {
                const uint8_t* q[4] = {Limited(e, x + r, y + r), Limited(e, x + r, y - r),
                                       Limited(e, x - r, y + r), Limited(e, x - r, y - r)};
                int v[3];
                for (int c = 0; c < 3; ++c) v[c] = (q[0][c] + q[1][c] + q[2][c] + q[3][c]) >> 2;
                Set(e, x, y, {v[0], v[1], v[2]});
            }
    return e;
}

WorkBitmap ReferenceSharpen(WorkBitmap e, int n) {
    for (int y = 0; y < e.Height(); ++y)
        for (int x = 0; x < e.Width(); ++x) {
            int s[3] = {0, 0, 0};
            for (int dy = -n; dy <= n; dy += n)
                for (int dx = -n; dx <= n; dx += n) {
                    if (dx == 0 && dy == 0) continue;
                    const uint8_t* q = Limited(e, x + dx, y + dy);
                    for (int c = 0; c < 3; ++c) s[c] += q[c];
                }
            const uint8_t* p = Limited(e, x, y);
            int v[3];
            for (int c = 0; c < 3; ++c) v[c] = std::clamp((256 * p[c] - 16 * s[c]) / 128, 0, 255);
            Set(e, x, y, {v[0], v[1], v[2]});
        }
    return e;
}

// The colour formulas one channel and one pixel at a time, for comparison
// with the filter's tables and its single pass over several colour steps.
int ReferenceBrightness(int i, int b) {
    return std::clamp(b < 0 ? i - ((i * -b) >> 8) : i + ((b * (255 - i)) >> 8), 0, 255);
}

int ReferenceContrast(int i, int k) {
    const int shift = std::abs(128 - i) * k / 256;
    return std::clamp(i <= 126 ? i - shift : i + shift, 0, 255);
}

WorkBitmap ReferenceColour(WorkBitmap e, int brightness, int contrast, int saturation) {
    const int a = saturation + 255;
    for (int y = 0; y < e.Height(); ++y)
        for (int x = 0; x < e.Width(); ++x) {
            int c[3];
            for (int ch = 0; ch < 3; ++ch)
                c[ch] = ReferenceContrast(ReferenceBrightness(e.Row(y)[x * 3 + ch], brightness),
                                          contrast);
            const int g = (c[0] + c[1] + c[2]) / 3;
            const int base = g - ((a * g) >> 8);
            for (int& v : c) v = std::clamp(base + ((a * v) >> 8), 0, 255);
            Set(e, x, y, {c[0], c[1], c[2]});
        }
    return e;
}

constexpr std::array<std::array<int, 2>, 8> kSizes = {
    {{1, 1}, {2, 1}, {1, 5}, {3, 3}, {7, 4}, {13, 11}, {40, 30}, {64, 9}}};

TEST(EffectChain, AllSettingsZeroLeavesThePictureUnchanged) {
    const WorkBitmap picture = Textured(17, 9);
    EXPECT_EQ(Filtered(picture, EffectSettings{}), picture);
}

TEST(EffectChain, EmptyPictureIsLeftAlone) {
    EffectSettings s;
    s.Blur = 3;
    s.Mosaic = 4;
    s.Noise = 9;
    EXPECT_TRUE(Filtered(WorkBitmap(), s).IsEmpty());
}

struct ToneCase {
    int brightness, contrast, in, out;
};

TEST(EffectChain, BrightnessAndContrastTables) {
    const ToneCase cases[] = {
        {255, 0, 0, 254},
        {255, 0, 255, 255},
        {-255, 0, 255, 1},
        {-255, 0, 0, 0},
        {128, 0, 100, 177},
        {-100, 0, 200, 122},
        // Contrast 255: clamped from -127 and from 381.
        {0, 255, 0, 0},
        {0, 255, 127, 127},
        {0, 255, 255, 255},
        {0, 255, 100, 73},
        {0, 255, 150, 171},
        {0, 255, 126, 125},
        // Negative contrast flattens; the quotient truncates towards zero
        // (flooring would give 128 for both ends and 127 for 126).
        {0, -255, 0, 127},
        {0, -255, 255, 129},
        {0, -100, 10, 56},
        {0, -100, 126, 126},
        // Brightness runs first: 0 -> 99, then contrast 255 -> 71.
        {100, 255, 0, 71},
    };
    for (const ToneCase& c : cases) {
        EffectSettings s;
        s.Brightness = c.brightness;
        s.Contrast = c.contrast;
        EXPECT_EQ(FilteredOne({c.in, c.in, c.in}, s), (Bgr{c.out, c.out, c.out}))
            << "brightness " << c.brightness << " contrast " << c.contrast << " on " << c.in;
    }
}

struct SaturationCase {
    int saturation, oldFilm;
    Bgr in, out;
};

TEST(EffectChain, SaturationAndOldFilmFade) {
    const SaturationCase cases[] = {
        // -255 is grey: (b + g + r) div 3 everywhere.
        {-255, 0, {10, 20, 40}, {23, 23, 23}},
        {-255, 0, {255, 255, 254}, {254, 254, 254}},
        {-100, 0, {200, 50, 10}, {155, 64, 40}},
        // 255 (a = 510): the grey base goes negative, channels clamp.
        {255, 0, {0, 128, 255}, {0, 129, 255}},
        // The ends of the sum table keep white and black.
        {255, 0, {255, 255, 255}, {255, 255, 255}},
        {255, 0, {0, 0, 0}, {0, 0, 0}},
        {-255, 0, {255, 255, 255}, {255, 255, 255}},
        // Old film 10: a = 5, nearly grey; it runs after saturation.
        {0, 10, {200, 50, 10}, {88, 85, 85}},
        {0, 1, {200, 50, 10}, {188, 53, 17}},
        // Both saturations run, one after the other.
        {255, 1, {200, 50, 10}, {239, 22, 10}},
    };
    for (const SaturationCase& c : cases) {
        EffectSettings s;
        s.Saturation = c.saturation;
        s.OldFilm = c.oldFilm;
        EXPECT_EQ(FilteredOne(c.in, s), c.out)
            << "saturation " << c.saturation << " old film " << c.oldFilm;
    }
}

TEST(EffectChain, BrightnessContrastSaturationTogether) {
    // Worked by hand: brightness -100 gives (19, 74, 147), contrast 50
    // (0, 64, 150), saturation 100 (a = 355, g = 71, base -27) the result.
    EffectSettings s;
    s.Brightness = -100;
    s.Contrast = 50;
    s.Saturation = 100;
    EXPECT_EQ(FilteredOne({30, 120, 240}, s), (Bgr{0, 61, 181}));

    struct Colour {
        int brightness, contrast, saturation;
    };
    const Colour settings[] = {
        {-100, 50, 100}, {255, -255, -255}, {37, 0, 0},     {0, -71, 0},
        {0, 0, 180},     {-3, 200, -90},    {140, 90, 255}, {-255, 255, 1},
    };
    for (const auto& [w, h] : {std::array<int, 2>{7, 3}, std::array<int, 2>{8, 2}})
        for (const Colour& c : settings) {
            s.Brightness = c.brightness;
            s.Contrast = c.contrast;
            s.Saturation = c.saturation;
            const WorkBitmap picture = Textured(w, h, static_cast<uint64_t>(c.brightness + 999));
            EXPECT_EQ(Filtered(picture, s),
                      ReferenceColour(picture, c.brightness, c.contrast, c.saturation))
                << c.brightness << " " << c.contrast << " " << c.saturation << " on " << w
                << " wide";
        }
}

TEST(EffectChain, SaturationOneKeepsColours) {
    // Saturation 1 is a = 256: base 0 and every channel its own value.
    const WorkBitmap picture = Textured(31, 7);
    EffectSettings s;
    s.Saturation = 1;
    EXPECT_EQ(Filtered(picture, s), picture);
}

TEST(EffectChain, MirrorAndFlip) {
    const WorkBitmap picture = Greys(3, 2, {1, 2, 3, 4, 5, 6});
    EffectSettings s;
    s.MirrorOn = 1;
    EXPECT_EQ(GreyValues(Filtered(picture, s)), (std::vector<int>{3, 2, 1, 6, 5, 4}));
    s = {};
    s.FlipOn = 1;
    EXPECT_EQ(GreyValues(Filtered(picture, s)), (std::vector<int>{4, 5, 6, 1, 2, 3}));
    s.MirrorOn = 1;
    EXPECT_EQ(GreyValues(Filtered(picture, s)), (std::vector<int>{6, 5, 4, 3, 2, 1}));
}

TEST(EffectChain, MosaicTenOnAPictureTwentyFiveWide) {
    // Each pixel's colour names its own position.
    WorkBitmap picture(25, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 25; ++x) Set(picture, x, y, {x, y, 99});
    EffectSettings s;
    s.Mosaic = 10;
    const WorkBitmap out = Filtered(picture, s);

    struct Block {
        int x0, x1, y0, y1, sx, sy;
    };
    // Blocks at x 0, 10, 20 (the last 5 wide) and y 0, 10 (the last 3 high),
    // each from 5 right and 5 down of its corner, limited to the edge.
    const Block blocks[] = {
        {0, 10, 0, 10, 5, 5},   {10, 20, 0, 10, 15, 5},   {20, 25, 0, 10, 24, 5},
        {0, 10, 10, 13, 5, 12}, {10, 20, 10, 13, 15, 12}, {20, 25, 10, 13, 24, 12},
    };
    for (const Block& b : blocks)
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x)
                ASSERT_EQ(At(out, x, y), (Bgr{b.sx, b.sy, 99})) << "at " << x << "," << y;
}

TEST(EffectChain, MosaicOneTakesTheLowerRightNeighbour) {
    const WorkBitmap picture = Greys(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EffectSettings s;
    s.Mosaic = 1;
    EXPECT_EQ(GreyValues(Filtered(picture, s)),
              (std::vector<int>{6, 7, 8, 8, 10, 11, 12, 12, 10, 11, 12, 12}));
}

TEST(EffectChain, MosaicOddSizeRoundsTheOffsetUp) {
    // n = 3: the colour 2 right and 2 down of each corner.
    const WorkBitmap picture = Greys(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EffectSettings s;
    s.Mosaic = 3;
    EXPECT_EQ(GreyValues(Filtered(picture, s)),
              (std::vector<int>{11, 11, 11, 12, 11, 11, 11, 12, 11, 11, 11, 12}));
}

TEST(EffectChain, BlurReadsThePixelsItHasAlreadyWritten) {
    // Worked by hand, one pass of radius 1, in place.
    const WorkBitmap picture = Greys(3, 3, {0, 40, 80, 120, 160, 200, 240, 20, 60});
    EffectSettings s;
    s.Blur = 1;
    EXPECT_EQ(GreyValues(Filtered(picture, s)),
              (std::vector<int>{80, 120, 140, 115, 130, 85, 126, 96, 92}));
}

TEST(EffectChain, BlurMatchesThePlainInPlaceLoop) {
    for (const auto& [w, h] : kSizes)
        for (int n = 1; n <= 10; ++n) {
            const WorkBitmap picture = Textured(w, h, static_cast<uint64_t>(w * 100 + n));
            EffectSettings s;
            s.Blur = n;
            EXPECT_EQ(Filtered(picture, s), ReferenceBlur(picture, n))
                << "blur " << n << " on " << w << "x" << h;
        }
}

TEST(EffectChain, SharpenWorkedCases) {
    struct Case {
        int a, b, outA, outB;
    };
    // Two pixels in a row, distance 1; every neighbour is limited to them.
    // The second pixel already sees the first one's new value (a copy-based
    // filter would give 89 for it in the first case).
    const Case cases[] = {
        {128, 100, 138, 85},
        {0, 255, 0, 255},  // far below 0 and far above 255: clamped
        {90, 90, 90, 90},  // flat stays flat
    };
    for (const Case& c : cases) {
        EffectSettings s;
        s.Sharpen = 1;
        EXPECT_EQ(GreyValues(Filtered(Greys(2, 1, {c.a, c.b}), s)),
                  (std::vector<int>{c.outA, c.outB}))
            << c.a << "," << c.b;
    }
}

TEST(EffectChain, SharpenMatchesThePlainInPlaceLoop) {
    for (const auto& [w, h] : kSizes)
        for (int n = 1; n <= 10; ++n) {
            const WorkBitmap picture = Textured(w, h, static_cast<uint64_t>(w * 1000 + n));
            EffectSettings s;
            s.Sharpen = n;
            EXPECT_EQ(Filtered(picture, s), ReferenceSharpen(picture, n))
                << "sharpen " << n << " on " << w << "x" << h;
        }
}

TEST(EffectChain, Emboss) {
    EffectSettings s;
    s.Emboss = 4;
    for (int v : {0, 1, 128, 255})
        EXPECT_EQ(GreyValues(Filtered(Greys(3, 2, {v, v, v, v, v, v}), s)),
                  (std::vector<int>(6, 127)));
    // The last column and row take q from the edge; the lower right pixel
    // is its own q.
    EXPECT_EQ(GreyValues(Filtered(Greys(3, 2, {10, 20, 30, 40, 50, 60}), s)),
              (std::vector<int>{107, 107, 112, 122, 122, 127}));
}

TEST(EffectChain, NoiseOneChangesNothing) {
    const WorkBitmap picture = Textured(20, 10);
    EffectSettings s;
    s.Noise = 1;
    EXPECT_EQ(Filtered(picture, s), picture);
}

TEST(EffectChain, NoiseStaysWithinItsRangeAndCoversIt) {
    // The top half is a ramp through every value (clamping at both ends),
    // the bottom half mid grey, where the whole range must show up.
    WorkBitmap picture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int i = 0; i < picture.Stride(); ++i)
            picture.Row(y)[i] = static_cast<uint8_t>(y < 32 ? (y * 192 + i) % 256 : 128);
    for (int n : {2, 7, 200, 255}) {
        EffectSettings s;
        s.Noise = n;
        const WorkBitmap out = Filtered(picture, s);
        int lowest = 255, highest = -255;
        for (int y = 0; y < 64; ++y)
            for (int i = 0; i < picture.Stride(); ++i) {
                const int c = picture.Row(y)[i];
                const int v = out.Row(y)[i];
                const int lo = std::clamp(c - n / 2, 0, 255);
                const int hi = std::clamp(c + n - 1 - n / 2, 0, 255);
                ASSERT_TRUE(v >= lo && v <= hi) << "noise " << n << ": " << c << " -> " << v;
                if (y >= 32) {
                    lowest = std::min(lowest, v - c);
                    highest = std::max(highest, v - c);
                }
            }
        EXPECT_EQ(lowest, -(n / 2)) << "noise " << n;
        EXPECT_EQ(highest, n - 1 - n / 2) << "noise " << n;
    }
}

TEST(EffectChain, NoiseRepeatsForTheSameSeed) {
    const WorkBitmap picture = Textured(30, 20);
    EffectSettings s;
    s.Noise = 60;
    EXPECT_EQ(Filtered(picture, s, 42), Filtered(picture, s, 42));
    EXPECT_FALSE(Filtered(picture, s, 42) == Filtered(picture, s, 43));
}

TEST(NoiseSource, BelowIsUniform) {
    NoiseSource source(3);
    std::array<int, 10> counts{};
    constexpr int kDraws = 100000;
    for (int i = 0; i < kDraws; ++i) {
        const uint32_t v = source.Below(10);
        ASSERT_LT(v, 10u);
        ++counts[v];
    }
    for (int c : counts) EXPECT_NEAR(c, kDraws / 10, kDraws / 100);
    EXPECT_EQ(source.Below(1), 0u);
}

TEST(EffectChain, RunsInItsFixedOrder) {
    // Mirror comes before mosaic: [A B C] -> [C B A] -> [B B A]; the other
    // way round would give [C B B].
    const WorkBitmap picture = Greys(3, 1, {10, 20, 30});
    EffectSettings s;
    s.MirrorOn = 1;
    s.Mosaic = 2;
    EXPECT_EQ(GreyValues(Filtered(picture, s)), (std::vector<int>{20, 20, 10}));

    // Brightness before emboss: black -> 254 -> 127 (the other way round
    // black would end at 254).
    s = {};
    s.Brightness = 255;
    s.Emboss = 1;
    EXPECT_EQ(GreyValues(Filtered(Greys(2, 2, {0, 0, 0, 0}), s)), (std::vector<int>(4, 127)));

    // The old-film fade comes after the picture steps.
    const WorkBitmap colours = Textured(9, 6);
    EffectSettings emboss, fade, both;
    emboss.Emboss = both.Emboss = 1;
    fade.OldFilm = both.OldFilm = 4;
    const WorkBitmap embossThenFade = Filtered(Filtered(colours, emboss), fade);
    ASSERT_FALSE(embossThenFade == Filtered(Filtered(colours, fade), emboss));
    EXPECT_EQ(Filtered(colours, both), embossThenFade);
}

TEST(EffectChain, SettingsAreLimitedToTheirRanges) {
    const WorkBitmap picture = Textured(25, 15);
    auto with = [](auto field, int32_t v) {
        EffectSettings s;
        s.*field = v;
        return s;
    };
    EXPECT_EQ(Filtered(picture, with(&EffectSettings::Mosaic, -3)), picture);
    EXPECT_EQ(Filtered(picture, with(&EffectSettings::Noise, -9)), picture);
    EXPECT_EQ(Filtered(picture, with(&EffectSettings::Blur, 50)),
              Filtered(picture, with(&EffectSettings::Blur, 10)));
    EXPECT_EQ(Filtered(picture, with(&EffectSettings::Brightness, 999)),
              Filtered(picture, with(&EffectSettings::Brightness, 255)));
    EXPECT_EQ(Filtered(picture, with(&EffectSettings::Saturation, -999)),
              Filtered(picture, with(&EffectSettings::Saturation, -255)));
}

}  // namespace
