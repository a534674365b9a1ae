// The effect table, written out once more by hand, and the effect chain
// keeping to its ranges: a value beyond either end acts as that end.

#include <gtest/gtest.h>

#include <iterator>

#include "effects/ApplyEffects.h"
#include "effects/EffectTable.h"

namespace {

// One hand-written row: the setting's name, a pointer to its EffectSettings member, and its
// inclusive range.
struct Expected {
    const char* name;
    int32_t EffectSettings::*setting;
    int32_t min;
    int32_t max;
};

// Order matters: row i here must match row i of kEffectTable, which the test reads as the order
// the effect chain runs in.
const Expected kExpected[] = {
    {"MirrorOn", &EffectSettings::MirrorOn, 0, 1},
    {"FlipOn", &EffectSettings::FlipOn, 0, 1},
    {"Brightness", &EffectSettings::Brightness, -255, 255},
    {"Contrast", &EffectSettings::Contrast, -255, 255},
    {"Saturation", &EffectSettings::Saturation, -255, 255},
    {"Mosaic", &EffectSettings::Mosaic, 0, 100},
    {"Blur", &EffectSettings::Blur, 0, 10},
    {"Sharpen", &EffectSettings::Sharpen, 0, 10},
    {"Emboss", &EffectSettings::Emboss, 0, 10},
    {"Noise", &EffectSettings::Noise, 0, 255},
    {"OldFilm", &EffectSettings::OldFilm, 0, 10},
};

TEST(EffectTable, NamesSettingsAndRangesInTheChainsOrder) {
    // ASSERT rather than EXPECT, so a size mismatch stops the test before the indexed loop reads
    // past either array.
    ASSERT_EQ(kEffectTable.size(), std::size(kExpected));
    for (size_t i = 0; i < kEffectTable.size(); ++i) {
        const EffectRow& row = kEffectTable[i];
        SCOPED_TRACE(kExpected[i].name);
        EXPECT_STREQ(row.name, kExpected[i].name);
        EXPECT_TRUE(row.setting == kExpected[i].setting);
        EXPECT_EQ(row.min, kExpected[i].min);
        EXPECT_EQ(row.max, kExpected[i].max);
        // Compared by address: EffectRowOf must hand back the table's own row for that member, not
        // an equal copy.
        EXPECT_TRUE(&EffectRowOf(row.setting) == &row);
    }
}

// Seed 7 is fixed, so every call builds the same picture; every byte up to Stride is filled,
// padding included.
WorkBitmap Textured(int w, int h) {
    NoiseSource source(7);
    WorkBitmap e(w, h);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < e.Stride(); ++i) e.Row(y)[i] = static_cast<uint8_t>(source.Below(256));
    return e;
}

// The bitmap is taken by value, so the caller's picture is never changed; the noise seed is fixed
// at 1, so two runs with equal settings give equal bitmaps.
WorkBitmap Filtered(WorkBitmap e, int32_t EffectSettings::*setting, int32_t value) {
    EffectSettings s;
    s.*setting = value;
    NoiseSource noise(1);
    RunEffectChain(e, s, noise);
    return e;
}

TEST(EffectTable, TheChainLimitsEverySettingToItsRange) {
    const WorkBitmap picture = Textured(25, 15);
    for (const EffectRow& row : kEffectTable) {
        SCOPED_TRACE(row.name);
        // Seven past either end must act exactly like that end.
        EXPECT_EQ(Filtered(picture, row.setting, row.max + 7),
                  Filtered(picture, row.setting, row.max));
        EXPECT_EQ(Filtered(picture, row.setting, row.min - 7),
                  Filtered(picture, row.setting, row.min));
        // Within the range the top value does something.
        EXPECT_FALSE(Filtered(picture, row.setting, row.max) == picture);
    }
    // Below its range emboss is off, like mirror and flip.
    EXPECT_EQ(Filtered(picture, &EffectSettings::Emboss, -1), picture);
}

}  // namespace
