/*
 * Checks how layers blend keyframes: the interpolation kinds and their rounding, points passing
 * through single precision, and how BringToTime picks keys and fills State for text, image and
 * shape layers. Each keyframe test fills State and calls AddKeyframe to store a copy of it, then
 * edits State again. That shows which fields interpolation overwrites, which wait for the last
 * key, and which it never touches. Key times count in units where kSecond is 1,000,000.
 */
#include <gtest/gtest.h>

#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

namespace {

constexpr int64_t kSecond = 1000000;

// Builds a text key from a few numbers: PosY is always half of PosX and AngleSlider is the angle
// modulo 360, so angle 720 gives slider 0.
TMyTEXT_LAYER TextKey(int64_t time, double posX, uint8_t opacity, int64_t angle) {
    TMyTEXT_LAYER k;
    k.Time = time;
    k.PosX = posX;
    k.PosY = posX / 2;
    k.Opacity = opacity;
    k.Angle = angle;
    k.AngleSlider = static_cast<int32_t>(angle % 360);
    return k;
}

// Keys are taken from State, so the key is written into State first; State is left holding that
// key afterwards.
void AddKey(TTextLayer& layer, const TMyTEXT_LAYER& key) {
    layer.State = key;
    layer.AddKeyframe();
}

}  // namespace

// Ties round to even in both kinds, as the cases show: 127.5 to 128, 12.5 to 12, -0.5 to 0 and
// -4.5 to -4.
TEST(InterpolationKinds, RoundingOfEachKind) {
    // value rounded: round(a - (a - b) f); step rounded: a - round((a - b) f).
    const struct {
        int64_t a, b;
        double f;
        int64_t value, step;
    } cases[] = {
        {255, 0, 0.5, 128, 127},  // 127.5 -> 128 (even); 255 - 128
        {0, 1, 0.5, 0, 0},        // 0.5 -> 0
        {1, 0, 0.5, 0, 1},        // the two kinds differ
        {0, 3, 0.5, 2, 2},        // 1.5 -> 2
        {10, 20, 0.25, 12, 12},   // 12.5 -> 12; 10 - round(-2.5) = 10 + 2
        {720, 0, 0.25, 540, 540},
        {-5, 4, 0.5, 0, -1},  // round(-0.5) = 0; -5 - round(-4.5) = -5 + 4
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InterpolateValueRounded(c.a, c.b, c.f), c.value) << c.a << "->" << c.b;
        EXPECT_EQ(InterpolateStepRounded(c.a, c.b, c.f), c.step) << c.a << "->" << c.b;
    }
    // The unrounded kind returns the exact double.
    EXPECT_DOUBLE_EQ(InterpolateLinear(10, 20, 0.25), 12.5);
}

TEST(InterpolationKinds, PointsPassThroughSinglePrecision) {
    const TFixedPoint a{0, 0};
    const TFixedPoint b{FloatToFixed(1000), FloatToFixed(-1000)};
    const TFixedPoint p = InterpolatePoint(a, b, 1.0 / 3.0);
    // 333.333... in single precision is 333.33334350586, so the 16.16 value
    // is 21845334, not the 21845333 a double would give.
    EXPECT_EQ(p.X, 21845334);
    EXPECT_EQ(p.Y, -21845334);
}

TEST(Keyframes, NoKeysUsesTheEditedState) {
    TTextLayer layer({"x"});
    layer.State.PosX = 42;
    // With no keys BringToTime succeeds at any time and leaves State as edited.
    EXPECT_TRUE(layer.BringToTime(0));
    EXPECT_TRUE(layer.BringToTime(99 * kSecond));
    EXPECT_EQ(layer.State.PosX, 42);
}

TEST(Keyframes, BeforeBetweenAndAfterTwoKeys) {
    TTextLayer layer({"x"});
    AddKey(layer, TextKey(1 * kSecond, 10, 255, 0));
    AddKey(layer, TextKey(3 * kSecond, 30, 0, 90));
    layer.State.FontSize = 55;  // not animated: kept through every render

    const TMyTEXT_LAYER before = layer.State;
    // Before the first key BringToTime returns false and changes nothing.
    EXPECT_FALSE(layer.BringToTime(kSecond / 2));
    EXPECT_EQ(layer.State, before);  // untouched before the first key

    // Halfway between the keys f is 0.5: PosX 10 to 30 gives 20, PosY 5 to 15 gives 10, and Angle
    // 0 to 90 gives 45.
    ASSERT_TRUE(layer.BringToTime(2 * kSecond));
    EXPECT_DOUBLE_EQ(layer.State.PosX, 20);
    EXPECT_DOUBLE_EQ(layer.State.PosY, 10);
    EXPECT_EQ(layer.State.Opacity, 127);  // step 127.5 rounds to 128, taken from 255
    EXPECT_EQ(layer.State.Angle, 45);
    EXPECT_EQ(layer.State.AngleSlider, 90);  // last key's, left from the previous state
    EXPECT_EQ(layer.State.FontSize, 55);

    // Past the last key that key's values are taken, yet FontSize, set only on State after the
    // keys, still stays 55.
    ASSERT_TRUE(layer.BringToTime(5 * kSecond));
    EXPECT_DOUBLE_EQ(layer.State.PosX, 30);
    EXPECT_EQ(layer.State.Opacity, 0);
    EXPECT_EQ(layer.State.Angle, 90);
    EXPECT_EQ(layer.State.FontSize, 55);
}

TEST(Keyframes, CopiedFromLastKeyOnlyFieldsWaitForTheLastKey) {
    TTextLayer layer({"x"});
    AddKey(layer, TextKey(0, 0, 255, 100));        // slider 100
    AddKey(layer, TextKey(kSecond, 0, 255, 200));  // slider 200
    layer.State.AngleSlider = 7;
    // Halfway the slider keeps the value edited into State; it is copied only once the time
    // reaches the last key's, exactly at it here.
    ASSERT_TRUE(layer.BringToTime(kSecond / 2));
    EXPECT_EQ(layer.State.AngleSlider, 7);
    ASSERT_TRUE(layer.BringToTime(kSecond));
    EXPECT_EQ(layer.State.AngleSlider, 200);
}

TEST(Keyframes, SharedTimeTakesTheSecondKeyAndTheNext) {
    TTextLayer layer({"x"});
    AddKey(layer, TextKey(1 * kSecond, 0, 255, 0));
    AddKey(layer, TextKey(1 * kSecond, 50, 255, 0));
    AddKey(layer, TextKey(2 * kSecond, 100, 255, 0));
    // At a time two keys share, the second one wins, and later times interpolate from it: 1.5 s is
    // halfway from 50 to 100, giving 75.
    ASSERT_TRUE(layer.BringToTime(1 * kSecond));
    EXPECT_DOUBLE_EQ(layer.State.PosX, 50);
    ASSERT_TRUE(layer.BringToTime(1 * kSecond + kSecond / 2));
    EXPECT_DOUBLE_EQ(layer.State.PosX, 75);
}

TEST(Keyframes, TextAngleBeyondOneTurnSpins) {
    TTextLayer layer({"x"});
    AddKey(layer, TextKey(0, 0, 255, 720));
    AddKey(layer, TextKey(4 * kSecond, 0, 255, 0));
    // Angles are interpolated as plain numbers, not wrapped to one turn: 720 down to 0 over four
    // seconds loses 180 each second.
    const int64_t expected[] = {720, 540, 360, 180, 0};
    for (int s = 0; s <= 4; ++s) {
        ASSERT_TRUE(layer.BringToTime(s * kSecond));
        EXPECT_EQ(layer.State.Angle, expected[s]) << s;
    }
}

TEST(Keyframes, ImageFieldsAnimate) {
    TImageLayer layer(WorkBitmap(2, 2), WorkBitmap(2, 2), QString());
    TMyImage_LAYER a;
    a.Time = 0;
    a.Opacity = 255;
    a.WidthPercent = 100;
    a.HeightPercent = 51;
    a.Angle = 0;
    a.BlendMode = 3;
    TMyImage_LAYER b = a;
    b.Time = 2 * kSecond;
    b.Opacity = 0;
    b.WidthPercent = 200;
    b.HeightPercent = 50;
    b.Angle = 5;
    b.BlendMode = 8;
    layer.State = a;
    layer.AddKeyframe();
    layer.State = b;
    layer.AddKeyframe();
    layer.State.BlendMode = 4;
    // At 1 s f is 0.5. Opacity 255 to 0 is step rounded (255 - 128). HeightPercent 51 to 50 is
    // value rounded: round(50.5) is 50, where step rounding would keep 51. WidthPercent 100 to 200
    // lands on 150 exactly.
    ASSERT_TRUE(layer.BringToTime(kSecond));
    EXPECT_EQ(layer.State.Opacity, 127);
    EXPECT_EQ(layer.State.WidthPercent, 150);
    EXPECT_EQ(layer.State.HeightPercent, 50);  // 50.5 -> 50
    EXPECT_EQ(layer.State.Angle, 2);           // 2.5 -> 2
    EXPECT_EQ(layer.State.BlendMode, 4);       // not animated
}

TEST(Keyframes, ShapePointsOpacityAndAngle) {
    TSignLayer layer(TShapeKind::Rectangle);
    layer.State.Points = {{0, 0}, {FloatToFixed(100), FloatToFixed(50)}};
    layer.State.Opacity = 1;
    layer.State.Angle = 0;
    layer.State.PosX = 10;
    layer.AddKeyframe();
    layer.State.Time = 2 * kSecond;
    layer.State.Points = {{FloatToFixed(10), FloatToFixed(20)}, {FloatToFixed(200), 0}};
    layer.State.Opacity = 0;
    layer.State.Angle = 1;
    layer.State.PosX = 90;
    layer.AddKeyframe();
    layer.State.PosX = 33;

    // Halfway each point moves half its way: (0, 0) to (10, 20) gives (5, 10), and (100, 50) to
    // (200, 0) gives (150, 25).
    ASSERT_TRUE(layer.BringToTime(kSecond));
    ASSERT_EQ(layer.State.Points.size(), 2u);
    EXPECT_EQ(layer.State.Points[0], (TFixedPoint{FloatToFixed(5), FloatToFixed(10)}));
    EXPECT_EQ(layer.State.Points[1], (TFixedPoint{FloatToFixed(150), FloatToFixed(25)}));
    EXPECT_EQ(layer.State.Opacity, 1);  // 1 - round(0.5)
    EXPECT_EQ(layer.State.Angle, 0);    // step rounded: 0 - round(-0.5)
    EXPECT_EQ(layer.State.PosX, 33);    // only copied from the last key

    // After the last key its stored points and PosX are taken as they are.
    ASSERT_TRUE(layer.BringToTime(3 * kSecond));
    EXPECT_EQ(layer.State.PosX, 90);
    EXPECT_EQ(layer.State.Points[1], (TFixedPoint{FloatToFixed(200), 0}));
}
