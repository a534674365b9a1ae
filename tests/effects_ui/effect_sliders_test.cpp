// The effect window's slider arithmetic: the four value scales with their
// ends, zeros and rounding, and the position knob's mapping to time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "effects/ui/EffectSliders.h"
#include "media/SeekBack.h"

using namespace effect_sliders;

namespace {

// One row per effect on the value slider. maxKnob is 523 on the scales that start at 0 because
// their values are placed over 415 knob steps, while the signed scales reach 524.
struct ScaleCase {
    AdjustableEffect effect;
    int zeroKnob;
    int leftValue;   // value at knob 108
    int rightValue;  // value at knob 524
    int maxKnob;     // knob of the largest value
};

// The signed scales put 0 at 316, the middle of the 108 to 524 track; the others start at the left
// end.
const ScaleCase kScales[] = {
    {AdjustableEffect::Brightness, 316, -255, 255, 524},
    {AdjustableEffect::Contrast, 316, -255, 255, 524},
    {AdjustableEffect::Saturation, 316, -255, 255, 524},
    {AdjustableEffect::Mosaic, 108, 0, 100, 523},
    {AdjustableEffect::Blur, 108, 0, 10, 523},
    {AdjustableEffect::Sharpen, 108, 0, 10, 523},
    {AdjustableEffect::Emboss, 108, 0, 10, 523},
    {AdjustableEffect::Noise, 108, 0, 255, 523},
    {AdjustableEffect::OldFilm, 108, 0, 10, 523},
};

TEST(ValueScale, EndsAndZeroOfEveryEffect) {
    for (const ScaleCase& c : kScales) {
        SCOPED_TRACE(static_cast<int>(c.effect));
        EXPECT_EQ(ZeroKnob(c.effect), c.zeroKnob);
        EXPECT_EQ(ValueFromKnob(c.effect, c.zeroKnob), 0);
        EXPECT_EQ(KnobFromValue(c.effect, 0), c.zeroKnob);
        EXPECT_EQ(ValueFromKnob(c.effect, kValueKnobMin), c.leftValue);
        EXPECT_EQ(ValueFromKnob(c.effect, kValueKnobMax), c.rightValue);
        // Worked for Blur: 10 x 415 / 10 = 415, plus 108 gives 523, and knob 523 reads back as
        // round(415 x 10 / 416) = 10.
        EXPECT_EQ(KnobFromValue(c.effect, c.rightValue), c.maxKnob);
        EXPECT_EQ(KnobFromValue(c.effect, c.leftValue), kValueKnobMin);
    }
}

// Ties the slider to the effect table. For every effect index, the knob's two ends give the row's
// min and max, and EffectValue returns the very member that the row's pointer-to-member setting
// names.
TEST(ValueScale, TheKnobsTravelCoversTheEffectTablesRange) {
    for (int i = 0; i < kEffectCount; ++i) {
        const auto effect = static_cast<AdjustableEffect>(i);
        const EffectRow& row = EffectRowOf(effect);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ValueFromKnob(effect, kValueKnobMin), row.min);
        EXPECT_EQ(ValueFromKnob(effect, kValueKnobMax), row.max);
        EffectSettings settings;
        EffectValue(settings, effect) = 1;
        EXPECT_EQ(settings.*row.setting, 1);
    }
}

TEST(ValueScale, EveryValueLandsOnTheTrackAndReadsBackClosely) {
    // Selecting an effect puts the knob at its value's position. The scales
    // with fewer values than knob positions read back exactly; on the finer
    // ones (one knob step is 1.2 or 0.6 of a value) a value may read back
    // one off, which only matters once the knob is dragged.
    for (const ScaleCase& c : kScales) {
        // Exact for Mosaic and the 0 to 10 scales; Noise and the three signed scales may read back
        // one off.
        const bool exact = c.rightValue <= 100;
        for (int v = c.leftValue; v <= c.rightValue; ++v) {
            const int knob = KnobFromValue(c.effect, v);
            ASSERT_GE(knob, kValueKnobMin);
            ASSERT_LE(knob, kValueKnobMax);
            const int back = ValueFromKnob(c.effect, knob);
            ASSERT_LE(std::abs(back - v), exact ? 0 : 1) << static_cast<int>(c.effect) << " " << v;
        }
    }
    // Worked: -252 x 208 / 255 = -205.55 rounds to -206, which is knob 110. Going back, -206 x 255
    // / 208 = -252.55 rounds to -253.
    EXPECT_EQ(ValueFromKnob(AdjustableEffect::Brightness,
                            KnobFromValue(AdjustableEffect::Brightness, -252)),
              -253);
}

// Knob positions are rounded before 108 is added: Mosaic 50 gives 208 + 108 = 316, and OldFilm 3
// at 124.5 goes to the even 124, giving 232.
TEST(ValueScale, RoundsToNearestWithHalvesToEven) {
    EXPECT_EQ(KnobFromValue(AdjustableEffect::Mosaic, 50), 316);      // 207.5 -> 208
    EXPECT_EQ(KnobFromValue(AdjustableEffect::Blur, 1), 150);         // 41.5 -> 42
    EXPECT_EQ(KnobFromValue(AdjustableEffect::OldFilm, 3), 232);      // 124.5 -> 124
    EXPECT_EQ(KnobFromValue(AdjustableEffect::Blur, 5), 316);         // 207.5 -> 208
    EXPECT_EQ(ValueFromKnob(AdjustableEffect::Brightness, 317), 1);   // 1.226
    EXPECT_EQ(ValueFromKnob(AdjustableEffect::Brightness, 315), -1);  // -1.226
    EXPECT_EQ(ValueFromKnob(AdjustableEffect::Contrast, 320), 5);     // 4.904
    EXPECT_EQ(ValueFromKnob(AdjustableEffect::Noise, 109), 1);        // 0.613
    EXPECT_EQ(ValueFromKnob(AdjustableEffect::Blur, 128), 0);         // 0.481
    EXPECT_EQ(ValueFromKnob(AdjustableEffect::Blur, 129), 1);         // 0.505
    // Positions outside the 108 to 524 track are pulled to its nearest end.
    EXPECT_EQ(ClampValueKnob(90), 108);
    EXPECT_EQ(ClampValueKnob(600), 524);
}

// Effect i gets the value i + 1 and lands in member i + 3 of the settings. The two leading
// members, edited by no adjustable effect, stay 0.
TEST(ValueScale, EachEffectEditsItsOwnSetting) {
    EffectSettings s;
    for (int i = 0; i < kEffectCount; ++i) EffectValue(s, static_cast<AdjustableEffect>(i)) = i + 1;
    EXPECT_EQ(s, (EffectSettings{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(PositionSlider, KnobFollowsThePictureTime) {
    constexpr int64_t kSecond = 1'000'000;
    // Knob = 37 + trunc(571 x t / duration), so t = 0 gives the left end, 37.
    EXPECT_EQ(PositionKnobForTime(0, kSecond), 37);
    EXPECT_EQ(PositionKnobForTime(kSecond / 2, kSecond), 322);  // 285.5 truncated
    // 571 x 0.96 = 548.16, truncated to 548, plus 37 gives 585.
    EXPECT_EQ(PositionKnobForTime(960'000, kSecond), 585);
    // Only the ratio counts: 50 of 100 seconds lands where half of one second does.
    EXPECT_EQ(PositionKnobForTime(50 * kSecond, 100 * kSecond), 322);
    // A picture stamped at the very end stays on the track.
    EXPECT_EQ(PositionKnobForTime(kSecond, kSecond), 607);
    // An unknown duration leaves the knob at the start instead of dividing by zero.
    EXPECT_EQ(PositionKnobForTime(40'000, 0), 38);
    // A negative duration is handled like zero.
    EXPECT_EQ(PositionKnobForTime(40'000, -1), 38);
}

// Time = (knob - 38) x round(duration / 570), with halves going to even. One second gives steps of
// 1,754, so knob 38 gives 0 and knob 37 one step before it.
TEST(PositionSlider, DraggedKnobSeeksInWholeSteps) {
    constexpr int64_t kSecond = 1'000'000;
    EXPECT_EQ(SeekTimeForKnob(38, kSecond), 0);
    EXPECT_EQ(SeekTimeForKnob(37, kSecond), -1754);  // round(1754.39)
    EXPECT_EQ(SeekTimeForKnob(322, kSecond), 284 * 1754);
    // For 100 seconds, 1e8 / 570 = 175,438.6 rounds to 175,439, and knob 607 is 569 steps past 38.
    EXPECT_EQ(SeekTimeForKnob(607, 100 * kSecond), 569 * 175439);
    EXPECT_EQ(SeekTimeForKnob(39, 1425), 2);  // 2.5 -> 2
    EXPECT_EQ(SeekTimeForKnob(39, 1995), 4);  // 3.5 -> 4
    // The position track runs from 37 to 607.
    EXPECT_EQ(ClampPositionKnob(36), 37);
    EXPECT_EQ(ClampPositionKnob(608), 607);
}

// Tries times 10,000 apart below the end, latest first, and returns the first one the callback
// accepts.
TEST(PositionSlider, StepsBackFromTheEndUntilAPictureDecodes) {
    std::vector<int64_t> tried;
    const int64_t found = StepBackFromEnd(1'000'000, [&](int64_t t) {
        tried.push_back(t);
        return t <= 960'000;
    });
    EXPECT_EQ(found, 960'000);
    EXPECT_EQ(tried, (std::vector<int64_t>{990'000, 980'000, 970'000, 960'000}));

    tried.clear();
    // When nothing decodes, each step from 45,000 down to 5,000 is tried once, and the answer is
    // -1.
    EXPECT_EQ(StepBackFromEnd(55'000,
                              [&](int64_t t) {
                                  tried.push_back(t);
                                  return false;
                              }),
              -1);
    EXPECT_EQ(tried, (std::vector<int64_t>{45'000, 35'000, 25'000, 15'000, 5'000}));
    // With an end of 9,000 the first step, -1,000, is already below 0, so the callback is never
    // asked and the answer is -1 even though it would accept.
    EXPECT_EQ(StepBackFromEnd(9'000, [](int64_t) { return true; }), -1);
}

}  // namespace
