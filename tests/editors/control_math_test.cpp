/*
 * Checks the pure conversions behind the editors' controls: slider offsets to opacity, angle, tile
 * spacing and picture size and back, the nine text and picture anchors as percentages of the
 * frame, and fitting a thumbnail into a box. Each case pins one worked number, so a change to a
 * formula or to how halves round shows up as a single failing value.
 */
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
    // 160 offsets span 360 degrees, and the second argument multiplies the turns. The halves below
    // are expected at 4 and 14, both even.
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
        // The text is 100 px wide on 720, so centre is (720 - 100) / 2 = 310 px and right is 720 -
        // 100 - 9 = 611 px, where 9 px is the 1.25 % left margin. Results come back as percent of
        // the frame.
        const QPointF p = TextPlacement(c.button, 720, 576, 18, 100, 30, 20);
        EXPECT_DOUBLE_EQ(p.x(), c.x) << c.button;
        EXPECT_DOUBLE_EQ(p.y(), c.y) << c.button;
    }
    // An odd free width halves exactly.
    EXPECT_DOUBLE_EQ(TextPlacement(2, 720, 576, 18, 101, 30, 20).x(), 309.5 / 720 * 100);
}

TEST(ControlMath, PictureSizeSliders) {
    struct Case {
        int offset, percent;
    } cases[] = {{0, 0}, {21, 100}, {42, 200}, {1, 5}, {31, 148}};
    for (const Case& c : cases) EXPECT_EQ(SizePercentForOffset(c.offset), c.percent) << c.offset;
    EXPECT_EQ(SizeOffset(100), 21);
    EXPECT_EQ(SizeOffset(200), 42);
    EXPECT_EQ(SizeOffset(50), 10);   // 10.5, halves to even
    EXPECT_EQ(SizeOffset(150), 32);  // 31.5
}

TEST(ControlMath, PictureAnchors) {
    // A 100 x 50 picture on 720 x 576: cx 43 (43.06), rx 86 (86.11), my 46
    // (45.66), by 91 (91.32); left and top keep 5 %.
    struct Case {
        int button, x, y;
    } cases[] = {{1, 5, 5},   {2, 43, 5}, {3, 86, 5},  {4, 5, 46}, {5, 43, 46},
                 {6, 86, 46}, {7, 5, 91}, {8, 43, 91}, {9, 86, 91}};
    for (const Case& c : cases)
        EXPECT_EQ(PicturePlacement(c.button, 720, 576, 100, 50), QPoint(c.x, c.y)) << c.button;
    // Top left whatever the size; a picture wider than the frame goes left.
    EXPECT_EQ(PicturePlacement(1, 720, 576, 5000, 5000), QPoint(5, 5));
    EXPECT_EQ(PicturePlacement(9, 100, 100, 150, 100), QPoint(-50, 0));
}

TEST(ControlMath, ThumbnailFitsCentred) {
    const QSize box(120, 120);
    // A 200 x 100 picture scales to 120 x 60, and the 60 px of free height split 30 above it. A
    // zero width gives a null rect.
    EXPECT_EQ(ThumbnailRect({200, 100}, box), QRect(0, 30, 120, 60));
    EXPECT_EQ(ThumbnailRect({100, 200}, box), QRect(30, 0, 60, 120));
    EXPECT_EQ(ThumbnailRect({10, 10}, box), QRect(0, 0, 120, 120));  // small ones grow
    EXPECT_EQ(ThumbnailRect({120, 7}, box), QRect(0, 56, 120, 7));   // 113 free: 56 above
    EXPECT_EQ(ThumbnailRect({0, 10}, box), QRect());
}

}  // namespace
