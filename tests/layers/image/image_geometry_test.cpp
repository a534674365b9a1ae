#include <gtest/gtest.h>

#include <random>

#include "layers/image/ImageGeometry.h"
#include "layers/pixel/PixelOps.h"

TEST(ImageGeometry, AnchorIsPercentOfTheFrameRoundedHalfToEven) {
    EXPECT_EQ(ImageAnchor({640, 480}, 10, 50), QPoint(64, 240));
    // 0.5 and 2.5 pixels round to the even neighbours.
    EXPECT_EQ(ImageAnchor({100, 100}, 0.5, 2.5), QPoint(0, 2));
    EXPECT_EQ(ImageAnchor({100, 100}, 1.5, -3.5), QPoint(2, -4));
}

TEST(ImageGeometry, DrawnSize) {
    struct Case {
        const char* name;
        uint8_t autoSize;
        double ratio;
        int widthPercent, heightPercent, frameWidth;
        QSize natural, expected;
    };
    const Case cases[] = {
        {"natural", 0, 0, 100, 100, 640, {100, 50}, {100, 50}},
        {"200 percent is four times", 0, 0, 200, 100, 640, {100, 50}, {400, 50}},
        {"150 percent is 2.25 times", 0, 0, 150, 50, 640, {100, 50}, {225, 25}},
        {"below 100 is proportional", 0, 0, 33, 1, 640, {100, 50}, {33, 1}},
        {"0 becomes 1", 0, 0, 0, 100, 640, {100, 50}, {1, 50}},
        {"auto size follows the frame width", 1, 0.25, 100, 100, 1280, {200, 100}, {320, 160}},
        {"auto size ignores the percents", 1, 0.25, 300, 10, 1280, {200, 100}, {320, 160}},
        {"auto size rounds half to even", 1, 0.5, 100, 100, 5, {4, 3}, {2, 2}},
    };
    for (const Case& c : cases) {
        TMyImage_LAYER state;
        state.AutoSize = c.autoSize;
        state.AutoSizeRatio = c.ratio;
        state.WidthPercent = c.widthPercent;
        state.HeightPercent = c.heightPercent;
        EXPECT_EQ(DrawnImageSize(state, c.frameWidth, c.natural), c.expected) << c.name;
    }
    EXPECT_DOUBLE_EQ(PercentFactor(50), 0.5);
    EXPECT_DOUBLE_EQ(PercentFactor(150), 2.25);
    EXPECT_DOUBLE_EQ(PercentFactor(200), 4.0);
}

TEST(ImageGeometry, AnimationFrameLoopsOrHolds) {
    // Five frames of 0.1 s.
    EXPECT_EQ(AnimationFrame(340000, 10, 5, true), 3);
    EXPECT_EQ(AnimationFrame(340000, 10, 5, false), 3);
    EXPECT_EQ(AnimationFrame(800000, 10, 5, true), 3);
    EXPECT_EQ(AnimationFrame(800000, 10, 5, false), std::nullopt);
    EXPECT_EQ(AnimationFrame(0, 10, 5, false), 0);
    EXPECT_EQ(AnimationFrame(440000, 10, 5, false), 4);
    // 0.45 s is 4.5 frames: halves go to the even frame, so the run ends
    // only at 0.46 s.
    EXPECT_EQ(AnimationFrame(450000, 10, 5, false), 4);
    EXPECT_EQ(AnimationFrame(460000, 10, 5, false), std::nullopt);
    EXPECT_EQ(AnimationFrame(250000, 10, 5, false), 2);
}

TEST(ImageGeometry, QuarterTurnOfA200By100Picture) {
    // The picture turned about its centre (200, 150) stands upright: its top
    // left corner goes to the bottom left.
    EXPECT_EQ(TurnedCorner({100, 100}, {200, 100}, 90), QPoint(150, 250));
    // Distances and directions are rounded before the corners are turned,
    // which widens the box by a pixel on the left and right.
    EXPECT_EQ(TurnedBounds({100, 100}, {200, 100}, 90), (ImageBounds{149, 50, 251, 250}));
}

TEST(ImageGeometry, TurnedCornerAndBoundsAreSymmetricForAHalfTurn) {
    // A half turn about the centre puts the top left corner at the bottom
    // right, and the box is the picture's own (even sizes, exact centre).
    EXPECT_EQ(TurnedCorner({10, 20}, {40, 30}, 180), QPoint(50, 50));
    EXPECT_EQ(TurnedBounds({10, 20}, {40, 30}, 180), (ImageBounds{10, 20, 50, 50}));
    EXPECT_EQ(TurnedCorner({10, 20}, {40, 30}, 360), QPoint(10, 20));
}

TEST(ImageGeometry, TurnedCoverHoldsEveryPixelTheTurnedBlendTouches) {
    // Blending onto a frame of 255s through a full mask of colour 0 marks
    // every touched pixel; none may lie outside the cover.
    std::mt19937 rng(3);
    for (int round = 0; round < 60; ++round) {
        const QSize size(1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 40));
        const double angle = static_cast<double>(static_cast<int>(rng() % 721) - 360);
        const QPoint corner(static_cast<int>(rng() % 80) - 10, static_cast<int>(rng() % 80) - 10);
        WorkBitmap colour(size.width(), size.height()), mask(size.width(), size.height());
        std::fill(mask.Bits(), mask.Bits() + mask.Stride() * mask.Height(), 255);
        WorkBitmap frame(60, 60);
        std::fill(frame.Bits(), frame.Bits() + frame.Stride() * frame.Height(), 255);
        RotatedModeBlend(colour, mask, frame, BlendMode::Normal, Placement::Corner, angle, 255,
                         corner.x(), corner.y());
        const QRect cover = TurnedCover(corner, size, angle);
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 60; ++x) {
                if (frame.Row(y)[3 * x] == 255) continue;
                ASSERT_TRUE(cover.contains(x, y))
                    << "angle " << angle << " size " << size.width() << "x" << size.height()
                    << " pixel " << x << "," << y;
            }
        }
    }
}
