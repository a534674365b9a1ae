#include "editors/ControlMath.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlMath, OpacityThumbValueAndLabel) {
    struct Case {
        int offset, opacity, label;
    } cases[] = {{0, 0, 0}, {80, 128, 50}, {160, 255, 100}, {1, 2, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(OpacityForOffset(c.offset), c.opacity) << c.offset;
        EXPECT_EQ(OpacityLabel(c.opacity), c.label) << c.offset;
    }
    EXPECT_EQ(OpacityOffset(255), 160);
    EXPECT_EQ(OpacityOffset(128), 80);  // 80.31
}

TEST(ControlMath, RotationWithTurnsMultiplierRoundTrips) {
    EXPECT_EQ(AngleSliderForOffset(160), 360);
    EXPECT_EQ(AngleForOffset(160, 3), 1080);
    EXPECT_EQ(AngleSliderForOffset(2), 4);  // 4.5 -> 4
    EXPECT_EQ(AngleForOffset(2, 3), 14);    // 13.5 -> 14
    EXPECT_EQ(RotationOffset(360), 160);
    EXPECT_EQ(RotateTimesFor(1080, 360), 3);
    EXPECT_EQ(RotateTimesFor(500, 0), 1);  // at 0 degrees, whatever Angle holds
    EXPECT_EQ(AngleForOffset(160, kRotateTimesMax), 3'600'000);
}

TEST(ControlMath, TileSpacing) {
    EXPECT_EQ(TileSpacingForOffset(72), 100);
    EXPECT_EQ(TileSpacingForOffset(36), 50);
    EXPECT_EQ(TileOffset(100), 72);
    EXPECT_EQ(TileOffset(50), 36);
}

TEST(ControlMath, TheNinePlacements) {
    // 720 x 576, 18 px font, a 100 x 30 text of 20 px lines.
    struct Case {
        int button;
        double x, y;
    } cases[] = {
        {1, 1.25, 3.125},
        {2, 310.0 / 720 * 100, 3.125},
        {3, 611.0 / 720 * 100, 3.125},
        {5, 310.0 / 720 * 100, 293.0 / 576 * 100},
        {7, 1.25, 556.0 / 576 * 100},
        {9, 611.0 / 720 * 100, 556.0 / 576 * 100},
    };
    for (const Case& c : cases) {
        const QPointF p = TextPlacement(c.button, 720, 576, 18, 100, 30, 20);
        EXPECT_DOUBLE_EQ(p.x(), c.x) << c.button;
        EXPECT_DOUBLE_EQ(p.y(), c.y) << c.button;
    }
    // An odd free width halves exactly.
    EXPECT_DOUBLE_EQ(TextPlacement(2, 720, 576, 18, 101, 30, 20).x(), 309.5 / 720 * 100);
}

}  // namespace
