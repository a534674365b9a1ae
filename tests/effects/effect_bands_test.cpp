// The effect chain on row bands: the same bytes whatever the number of
// bands, and the same bytes as the chain made before it ran on bands, also
// on a picture streamed as rows.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "effects/ApplyEffects.h"
#include "effects/EffectBands.h"
#include "effects/EffectSteps.h"

namespace {

// One checksum per entry of kSizes; both arrays use this count.
constexpr int kSizeCount = 5;

// `sums` are the checksums of the one-band chain on HashedFrame, one per
// size of kSizes, as the chain computed them when it ran single-threaded and
// in place.
struct Case {
    // Only labels failure messages.
    const char* name;
    EffectSettings settings;
    std::array<uint64_t, kSizeCount> sums;
};

// Builds settings from pairs of a pointer to an int32_t member and its value, so each case names
// just what it turns on and every other member keeps its default; a later pair for the same member
// overwrites an earlier one.
EffectSettings Make(std::initializer_list<std::pair<int32_t EffectSettings::*, int32_t>> values) {
    EffectSettings s;
    for (const auto& [setting, value] : values) s.*setting = value;
    return s;
}

using S = EffectSettings;
// Noise appears in no case, since its numbers depend on a seed; it has tests of its own below. The
// sums are compared whole, so any change in arithmetic, rounding or order of steps shows.
const std::vector<Case> kCases = {
    {"mirror",
     Make({{&S::MirrorOn, 1}}),
     {0xf1f67c708220ecb6ull, 0xf685e9719622dc72ull, 0xce3d0392e183504dull, 0xb14787161098f695ull,
      0xd57d8a17a8d70ee9ull}},
    {"flip",
     Make({{&S::FlipOn, 1}}),
     {0xf1f67c708220ecb6ull, 0x0d8efccfe00d312eull, 0x5815a04522cb8609ull, 0x89e0fe4a94b7be61ull,
      0x11bd79482c3ebb39ull}},
    {"mirror_flip",
     Make({{&S::MirrorOn, 1}, {&S::FlipOn, 1}}),
     {0xf1f67c708220ecb6ull, 0x8cd44befffb205baull, 0xed3cd7c9500ee481ull, 0x580fb49ab013b771ull,
      0xc04ba80b58bc23bdull}},
    {"brightness_-200",
     Make({{&S::Brightness, -200}}),
     {0xc3954fa97dd982cbull, 0x0bc64213b0d6b01aull, 0x8ef2371478ba06d3ull, 0xbe836608b448e2e1ull,
      0xfe3f507bb01aad8eull}},
    {"brightness_90",
     Make({{&S::Brightness, 90}}),
     {0x660b557d3442a4dfull, 0xd14515ba8c251eceull, 0x614aa3520ad3e9f2ull, 0xa55ebcffb4b4b446ull,
      0xe5474e7f7f3301b5ull}},
    {"contrast_-60",
     Make({{&S::Contrast, -60}}),
     {0xd76e602ecc4de668ull, 0x53343bf9d5befa39ull, 0x2afbab180ba8004bull, 0xf7d22ec60ba103d2ull,
      0x1b7447ae99ed129full}},
    {"contrast_255",
     Make({{&S::Contrast, 255}}),
     {0x0a4d70b7591f1ce4ull, 0x22c9ae449878ded1ull, 0xbb5123b4b6bcdf4eull, 0x4b9256868f01acdbull,
      0x665e1bed9f8a92faull}},
    {"saturation_-255",
     Make({{&S::Saturation, -255}}),
     {0xa231a9f5c220ef49ull, 0x7e58a182feb916cbull, 0xbfe435c20a0bc949ull, 0x78ea601aa30c51adull,
      0x13cab31df49d464aull}},
    {"saturation_120",
     Make({{&S::Saturation, 120}}),
     {0x5b296f9833032007ull, 0x59602177f8c19fdcull, 0xb406cc858002bb3full, 0xbecbf0b7af51f918ull,
      0x3ed3b50a35eba981ull}},
    {"mosaic_1",
     Make({{&S::Mosaic, 1}}),
     {0xf1f67c708220ecb6ull, 0x2ce06210534186e5ull, 0xdf4b235e951a2606ull, 0x65536b5f2800318dull,
      0x9cd1feb830e22a01ull}},
    {"mosaic_2",
     Make({{&S::Mosaic, 2}}),
     {0xf1f67c708220ecb6ull, 0xa906317d76e870a5ull, 0x0d38715e08e19b65ull, 0x228ea8ea20c2ed29ull,
      0xc9713f54de1b53c5ull}},
    {"mosaic_7",
     Make({{&S::Mosaic, 7}}),
     {0xf1f67c708220ecb6ull, 0xd96f894005f283a5ull, 0x3b300f3ac30ed41eull, 0xd636bafd9624830cull,
      0xbb4653a2fa96dd61ull}},
    {"mosaic_100",
     Make({{&S::Mosaic, 100}}),
     {0xf1f67c708220ecb6ull, 0xd96f894005f283a5ull, 0xf48569c0dbf5ca09ull, 0x00e6a74a1233d585ull,
      0x16b636b6dd8392c5ull}},
    {"blur_1",
     Make({{&S::Blur, 1}}),
     {0xf1f67c708220ecb6ull, 0x4fb6878afe8fc91cull, 0x69f41a6bcff442bcull, 0x77d4032c06d8ef48ull,
      0x952ee7d4330615f7ull}},
    {"blur_2",
     Make({{&S::Blur, 2}}),
     {0xf1f67c708220ecb6ull, 0xbfd1191708572d49ull, 0x24c717d92b3d6534ull, 0xcdf33b6df9cb941eull,
      0x894e17976b0d0027ull}},
    {"blur_10",
     Make({{&S::Blur, 10}}),
     {0xf1f67c708220ecb6ull, 0x7fd6ff1f37831535ull, 0xb6e8ac8f12c69524ull, 0xe01b3f48c3118d8full,
      0xc6bd4fbe28d23beeull}},
    {"sharpen_1",
     Make({{&S::Sharpen, 1}}),
     {0xf1f67c708220ecb6ull, 0x6274c8bef1899667ull, 0xe3b44e052ad35104ull, 0xbee0482f53de0949ull,
      0x5faa4ace1f394dfaull}},
    {"sharpen_3",
     Make({{&S::Sharpen, 3}}),
     {0xf1f67c708220ecb6ull, 0xf358b2070be71843ull, 0x6a1b9818a30fb46full, 0x17e348f3b2d20b89ull,
      0x5f5f17334fc0dd25ull}},
    {"sharpen_10",
     Make({{&S::Sharpen, 10}}),
     {0xf1f67c708220ecb6ull, 0xf358b2070be71843ull, 0x44dc0d12849f14b4ull, 0x78b2617b10e75266ull,
      0x53868d9322732bbdull}},
    {"emboss",
     Make({{&S::Emboss, 1}}),
     {0x4587f237add953d1ull, 0xff7c2fbfd9e213b6ull, 0x814b5e7fe588a339ull, 0x558ce3513d2eafadull,
      0x084ec510cdcad78aull}},
    {"old_film_fade_4",
     Make({{&S::OldFilm, 4}}),
     {0x5c775f5e6c34f377ull, 0xde3975a16bb62468ull, 0xe7ca7f2bbeb8bd14ull, 0xa675d6a6374da127ull,
      0x0bc38a550218c9aaull}},
    {"tone_and_blur_2",
     Make({{&S::Brightness, 40}, {&S::Contrast, 60}, {&S::Saturation, -80}, {&S::Blur, 2}}),
     {0x0d340cc8ee039012ull, 0x3f7e1897c09b7534ull, 0x915c41309f3957eeull, 0x08bcab593b435e47ull,
      0xd75bca42403a0b76ull}},
    {"all_but_noise",
     Make({{&S::MirrorOn, 1},
           {&S::FlipOn, 1},
           {&S::Brightness, -30},
           {&S::Contrast, 70},
           {&S::Saturation, 50},
           {&S::Mosaic, 3},
           {&S::Blur, 3},
           {&S::Sharpen, 2},
           {&S::Emboss, 1},
           {&S::OldFilm, 6}}),
     {0x4587f237add953d1ull, 0x6d3b578a4b8b2d6dull, 0xf8811ce160809e0bull, 0xeee211fe4bde6c00ull,
      0xd3ff4500f9380503ull}},
    {"two_saturations",
     Make({{&S::Brightness, -120}, {&S::Saturation, 200}, {&S::OldFilm, 10}}),
     {0x5dfa4f8b86b0b82cull, 0x76b45dea906efad9ull, 0xe3d79fd401d685e0ull, 0x86d59de701bb8524ull,
      0xce6a9af78de91f37ull}},
    {"neighbourhood_steps",
     Make({{&S::Mosaic, 5}, {&S::Blur, 2}, {&S::Sharpen, 1}, {&S::Emboss, 1}}),
     {0x4587f237add953d1ull, 0x6d3b578a4b8b2d6dull, 0xe88e9f519c3322e5ull, 0x050ec836ad22739cull,
      0x34b62eae32560589ull}},
    {"flip_contrast_sharpen_fade",
     Make({{&S::FlipOn, 1},
           {&S::Contrast, -255},
           {&S::Saturation, -100},
           {&S::Sharpen, 2},
           {&S::OldFilm, 2}}),
     {0x20e28037089f9e1bull, 0xbd940340241a1c7eull, 0x0518c735b79b480bull, 0x798236ea699d4ae3ull,
      0x7bb1a9e1f5cbe81bull}},
};

struct Size {
    int w, h;
};
// From one pixel through odd widths and heights to 1920 x 1080; the three smallest have fewer rows
// than 7 bands.
constexpr Size kSizes[kSizeCount] = {{1, 1}, {3, 2}, {17, 5}, {41, 23}, {1920, 1080}};

// Every channel a hash of its place, so that no effect sees flat data.
QImage HashedFrame(int w, int h) {
    // RGB32, four bytes a pixel, which Checksum relies on.
    QImage frame(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Mixes column and row so neighbouring pixels differ; the low three bytes of v become
            // the colour channels.
            uint32_t v = static_cast<uint32_t>(x + 7) * 2654435761u ^
                         static_cast<uint32_t>(y + 3) * 2246822519u;
            v ^= v >> 15;
            v *= 0x2c1b3c6du;
            v ^= v >> 12;
            line[x] = qRgb(v & 255, (v >> 8) & 255, (v >> 16) & 255);
        }
    }
    return frame;
}

// FNV-1a over the frame's pixel bytes, row by row.
uint64_t Checksum(const QImage& frame) {
    // Hashes width x 4 bytes of each scanline, so it needs a four-byte format and never reads row
    // padding; each pixel's fourth byte is hashed too.
    uint64_t h = 0xcbf29ce484222325ull;
    for (int y = 0; y < frame.height(); ++y) {
        const uint8_t* p = frame.constScanLine(y);
        for (int i = 0; i < frame.width() * 4; ++i) {
            h ^= p[i];
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

// One band, and counts that split the sizes unevenly, including more bands than rows.
constexpr int kBandCounts[] = {1, 2, 3, 7};

TEST(EffectBands, EveryEffectGivesTheReferenceBytesOnAnyNumberOfBands) {
    for (int bands : kBandCounts) {
        // One context for every case and size, as a conversion keeps one:
        // its planes are reused and resized between frames.
        EffectContext context;
        context.bandCount = bands;
        for (const Case& c : kCases) {
            // Points at the case's own settings in kCases, which outlive the loop.
            context.settings = &c.settings;
            for (int i = 0; i < kSizeCount; ++i) {
                const Size size = kSizes[i];
                // A fresh frame each time, as the run writes into it.
                QImage frame = HashedFrame(size.w, size.h);
                ApplyEffects(frame, true, context);
                EXPECT_EQ(Checksum(frame), c.sums[i])
                    << c.name << " at " << size.w << "x" << size.h << " on " << bands << " bands";

                // The effect window's preview gets the same picture.
                if (size.w * size.h > 100000) continue;
                QImage shown;
                // shown lives only in this iteration, so the sink that captures it by reference is
                // cleared right after the run.
                context.previewSink = [&](const WorkBitmap& result) { shown = result.ToImage(); };
                const QImage source = HashedFrame(size.w, size.h);
                // untouched shares source's pixels; equal afterwards means the preview run neither
                // wrote into them nor replaced them.
                QImage untouched = source;
                ApplyEffects(untouched, false, context);
                context.previewSink = nullptr;
                EXPECT_EQ(untouched, source);
                EXPECT_EQ(Checksum(shown), c.sums[i]) << c.name << " preview";
            }
        }
    }
}

// Rows wider than the steps in which blur and sharpen hand rows on, fewer
// rows than bands, and many short rows, where the bands race through the
// rows each step keeps (a few runs each).
TEST(EffectBands, WideAndShortFramesAgreeWithOneBand) {
    // Wide rows of 700 and 513, 9 and 3 rows against up to 7 bands, and narrow frames of 40 and
    // 1500 rows.
    for (const Size size : {Size{700, 9}, Size{513, 3}, Size{2, 40}, Size{6, 1500}}) {
        for (const Case& c : kCases) {
            QImage one = HashedFrame(size.w, size.h);
            // The one-band run is the reference here instead of stored sums.
            EffectContext single;
            single.settings = &c.settings;
            single.bandCount = 1;
            ApplyEffects(one, true, single);
            // 2 and 7 appear twice so a race between bands has more than one chance to show.
            for (int bands : {2, 3, 7, 2, 7}) {
                QImage frame = HashedFrame(size.w, size.h);
                EffectContext context;
                context.settings = &c.settings;
                context.bandCount = bands;
                ApplyEffects(frame, true, context);
                EXPECT_EQ(frame, one)
                    << c.name << " at " << size.w << "x" << size.h << " on " << bands << " bands";
            }
        }
    }
}

TEST(EffectBands, AFrameSharedWithAnotherImageIsDetachedFirst) {
    // The last case is flip_contrast_sharpen_fade, and sums[3] is its 41 x 23 checksum.
    const EffectSettings settings = kCases.back().settings;
    EffectContext context;
    context.settings = &settings;
    context.bandCount = 3;
    QImage frame = HashedFrame(41, 23);
    // copy shares the frame's pixel data through Qt's implicit sharing; an unchanged copy
    // afterwards shows the frame was detached before being written.
    const QImage copy = frame;
    ApplyEffects(frame, true, context);
    EXPECT_EQ(Checksum(frame), kCases.back().sums[3]);
    EXPECT_EQ(copy, HashedFrame(41, 23));
}

TEST(EffectBands, OtherFrameFormatsGetTheSamePicture) {
    // mirror_flip, tone_and_blur_2 and all_but_noise: geometry alone, tone with blur, and the long
    // chain.
    for (const Case& c : {kCases[2], kCases[21], kCases[22]}) {
        EffectContext context;
        context.settings = &c.settings;
        context.bandCount = 2;
        // RGB888 has three bytes a pixel; converting back to RGB32 lets Checksum read four and
        // compare with the RGB32 sums.
        QImage frame = HashedFrame(41, 23).convertToFormat(QImage::Format_RGB888);
        ApplyEffects(frame, true, context);
        EXPECT_EQ(frame.format(), QImage::Format_RGB888);
        EXPECT_EQ(Checksum(frame.convertToFormat(QImage::Format_RGB32)), c.sums[3]) << c.name;
    }
}

// A picture streamed as rows gets the frame's bytes: every row read once and
// written once, in whole blocks, whatever the bands and block size.
TEST(EffectBands, RowsGiveTheFramesBytes) {
    for (int bands : {1, 2, 3, 7}) {
        // One EffectBands serves every case, size and block size.
        EffectBands effectBands(bands);
        for (const Case& c : kCases) {
            if (c.settings.OldFilm > 0) continue;  // its picture needs the whole frame
            // The plan for these settings, passed below to RunRows with the size, block rows, row
            // reader and block writer.
            const ChainPlan& plan = effectBands.Plan(c.settings);
            for (int i = 0; i < kSizeCount; ++i) {
                const Size size = kSizes[i];
                // The large frame runs only on 1 and 2 bands.
                if (size.w * size.h > 100000 && bands > 2) continue;
                for (int blockRows : {1, 2, 4}) {
                    const QImage source = HashedFrame(size.w, size.h);
                    QImage result(size.w, size.h, QImage::Format_RGB32);
                    // Zero-filled, so a row never written changes the checksum.
                    result.fill(0);
                    // Atomic, as bands may read and write rows from several threads at once.
                    std::vector<std::atomic<int>> reads(size.h), writes(size.h);
                    std::atomic<bool> blocksWhole{true};
                    // Row y comes either straight from source or copied into the scratch buffer
                    // passed in, so both kinds of pointer reach the chain.
                    const media::PictureRowReader read = [&](int y, uint8_t* scratch) {
                        ++reads[y];
                        // Every other row from the scratch row, as a decoded picture gives it.
                        if (y % 2) return source.constScanLine(y);
                        std::memcpy(scratch, source.constScanLine(y), size_t{4} * size.w);
                        return static_cast<const uint8_t*>(scratch);
                    };
                    const media::PictureBlockWriter write = [&](int y, const uint8_t* const* rows,
                                                                int count) {
                        // A block must start on a multiple of blockRows and hold that many rows,
                        // fewer only at the end: 5 rows in blocks of 4 are rows 0..3, then row 4
                        // alone.
                        if (y % blockRows || count != std::min(blockRows, size.h - y))
                            blocksWhole = false;
                        for (int k = 0; k < count; ++k) {
                            ++writes[y + k];
                            std::memcpy(result.scanLine(y + k), rows[k], size_t{4} * size.w);
                        }
                    };
                    NoiseSource noise;
                    // FrameSeed draws this frame's noise seed from the plan and source; no case
                    // here sets Noise.
                    effectBands.RunRows(plan, size.w, size.h, blockRows, read, write,
                                        FrameSeed(plan, noise));
                    EXPECT_EQ(Checksum(result), c.sums[i])
                        << c.name << " at " << size.w << "x" << size.h << " on " << bands
                        << " bands, blocks of " << blockRows;
                    EXPECT_TRUE(blocksWhole);
                    // ASSERT stops at the first row not read, or not written, exactly once.
                    for (int y = 0; y < size.h; ++y) {
                        ASSERT_EQ(reads[y], 1) << c.name << " row " << y;
                        ASSERT_EQ(writes[y], 1) << c.name << " row " << y;
                    }
                }
            }
        }
    }
}

// Noise draws new numbers for every frame; they depend on the context's
// seed, the frame and the row, never on the split into bands.
TEST(EffectBands, NoiseIsTheSameOnAnyNumberOfBandsAndRepeatsForASeed) {
    // Noise alone, noise with a tone step, and noise between blur and old film with no hook, where
    // the frame fades itself.
    for (const EffectSettings& settings :
         {Make({{&S::Noise, 60}}), Make({{&S::Noise, 255}, {&S::Saturation, -40}}),
          Make({{&S::Blur, 1}, {&S::Noise, 9}, {&S::OldFilm, 3}})}) {
        std::vector<std::pair<uint64_t, uint64_t>> runs;
        for (int bands : kBandCounts) {
            EffectContext context;
            context.settings = &settings;
            context.bandCount = bands;
            // Seed 42 for every band count, so each count must reproduce the same pair of frames.
            context.noise.Seed(42);
            QImage first = HashedFrame(97, 61);
            // second starts with first's pixels, so any difference after the runs comes from
            // noise.
            QImage second = first;
            ApplyEffects(first, true, context);
            ApplyEffects(second, true, context);
            EXPECT_NE(first, second) << "each frame has noise of its own";
            runs.emplace_back(Checksum(first), Checksum(second));
        }
        // Every band count's pair must equal the first count's pair.
        for (const auto& run : runs) EXPECT_EQ(run, runs.front());
    }
}

TEST(EffectBands, NoiseIsUniformOverItsRange) {
    // Mid grey, so nothing clamps: every offset -n/2 .. n - 1 - n/2 equally
    // often, in every row.
    constexpr int kN = 21;
    // 5760 channel samples a row: 274 per offset expected within 91, and 17,554 per offset over
    // the frame within 877.
    constexpr int kW = 1920, kH = 64;
    QImage frame(kW, kH, QImage::Format_RGB32);
    // 128 plus or minus 10 never reaches 0 or 255, so no offset is lost to a clamp.
    frame.fill(qRgb(128, 128, 128));
    const EffectSettings settings = Make({{&S::Noise, kN}});
    EffectContext context;
    context.settings = &settings;
    context.bandCount = 2;
    ApplyEffects(frame, true, context);
    std::array<int, kN> counts{};
    for (int y = 0; y < kH; ++y) {
        std::array<int, kN> row{};
        const uint8_t* p = frame.constScanLine(y);
        for (int x = 0; x < kW; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                // Shifts -10..10 to indexes 0..20; only the three colour bytes of each pixel are
                // read.
                const int offset = p[x * 4 + ch] - 128 + kN / 2;
                ASSERT_TRUE(offset >= 0 && offset < kN) << offset;
                ++row[offset];
            }
        for (int k = 0; k < kN; ++k) {
            counts[k] += row[k];
            EXPECT_NEAR(row[k], kW * 3 / kN, kW * 3 / kN / 3) << "row " << y;
        }
    }
    for (int c : counts) EXPECT_NEAR(c, kW * 3 * kH / kN, kW * 3 * kH / kN / 20);
}

// The tone program folds brightness, contrast, saturation and the fade into
// as few sweeps as it can; each setting over its whole range, and chains of
// them, give what the effects one after the other give.
int Brightness(int c, int b) {
    // Negative b moves c towards 0, positive b towards 255, by b/256 of the distance: c = 100, b =
    // 90 gives 100 + (90 x 155 >> 8) = 154.
    return std::clamp(b < 0 ? c - ((c * -b) >> 8) : c + ((b * (255 - c)) >> 8), 0, 255);
}
int Contrast(int c, int k) {
    // Moves c away from 128 by k/256 of its distance, towards it for negative k; c = 127 takes the
    // upper branch. c = 200, k = 255: shift 72 x 255 / 256 = 71, and 271 clamps to 255.
    const int shift = std::abs(128 - c) * k / 256;
    return std::clamp(c < 127 ? c - shift : c + shift, 0, 255);
}
void Saturation(uint8_t* p, int a) {
    // Blends each channel with the pixel's integer grey: a = 0 gives the grey, a = 256 the channel
    // itself, larger a pushes away from grey; the callers pass setting + 255, so settings
    // -255..255 become a = 0..510.
    const int g = (p[0] + p[1] + p[2]) / 3;
    for (int ch = 0; ch < 3; ++ch) p[ch] = effects::Clamp8(g - ((a * g) >> 8) + ((a * p[ch]) >> 8));
}

// Every grey, and colours 17 apart in each channel.
std::vector<uint8_t> ToneSamples() {
    // Three bytes a pixel, blue, green, red: 256 greys, then 16 steps of 17 per channel from 0 to
    // 255, 4096 colours.
    std::vector<uint8_t> pixels;
    for (int v = 0; v < 256; ++v) pixels.insert(pixels.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
    for (int b = 0; b < 256; b += 17)
        for (int g = 0; g < 256; g += 17)
            for (int r = 0; r < 256; r += 17)
                pixels.insert(pixels.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
    return pixels;
}

TEST(ToneProgram, EachSettingOverItsRangeMatchesItsArithmetic) {
    const std::vector<uint8_t> samples = ToneSamples();
    const int count = static_cast<int>(samples.size() / 3);
    // Each of the 511 values gets fresh programs, so nothing folds across settings here.
    for (int v = -255; v <= 255; ++v) {
        effects::ToneProgram brightness, contrast, saturation;
        brightness.MapChannels(effects::BrightnessTable(v));
        contrast.MapChannels(effects::ContrastTable(v));
        saturation.Saturate(v + 255);
        std::vector<uint8_t> b = samples, k = samples, s = samples;
        brightness.Apply(b.data(), count);
        contrast.Apply(k.data(), count);
        saturation.Apply(s.data(), count);
        for (size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(b[i], Brightness(samples[i], v)) << "brightness " << v;
            ASSERT_EQ(k[i], Contrast(samples[i], v)) << "contrast " << v;
        }
        std::vector<uint8_t> expected = samples;
        for (size_t i = 0; i < expected.size(); i += 3) Saturation(&expected[i], v + 255);
        ASSERT_EQ(s, expected) << "saturation " << v;
    }
}

TEST(ToneProgram, ChainsMatchTheStepsOneAfterTheOther) {
    const std::vector<uint8_t> samples = ToneSamples();
    const int count = static_cast<int>(samples.size() / 3);
    // 5 x 5 x 6 x 3 = 450 combinations; a zero adds no step on either side, and fade adds a second
    // Saturate with a = 255 - 25 x fade, 180 for 3 and 5 for 10.
    for (int b : {-255, -90, 0, 37, 255})
        for (int k : {-255, -20, 0, 64, 255})
            for (int s : {-255, -100, 0, 1, 200, 255})
                for (int fade : {0, 3, 10}) {
                    effects::ToneProgram program;
                    if (b) program.MapChannels(effects::BrightnessTable(b));
                    if (k) program.MapChannels(effects::ContrastTable(k));
                    if (s) program.Saturate(s + 255);
                    if (fade) program.Saturate(255 - 25 * fade);
                    std::vector<uint8_t> got = samples;
                    program.Apply(got.data(), count);
                    std::vector<uint8_t> expected = samples;
                    for (size_t i = 0; i < expected.size(); i += 3) {
                        uint8_t* p = &expected[i];
                        for (int ch = 0; ch < 3; ++ch) {
                            if (b) p[ch] = static_cast<uint8_t>(Brightness(p[ch], b));
                            if (k) p[ch] = static_cast<uint8_t>(Contrast(p[ch], k));
                        }
                        if (s) Saturation(p, s + 255);
                        if (fade) Saturation(p, 255 - 25 * fade);
                    }
                    // Folding the steps must not change a single byte against running them one by
                    // one.
                    ASSERT_EQ(got, expected) << b << " " << k << " " << s << " " << fade;
                }
}

}  // namespace
