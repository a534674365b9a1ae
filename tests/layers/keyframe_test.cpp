/*
 * Checks what AddKeyframe stores for each layer kind, the defaults layers are built with, how an
 * image layer loads its picture and mask, and that Clone copies keys deeply. Text keys are whole
 * copies of State. Line and curve keys hold their points turned back by the layer's angle, while
 * rectangle and ellipse keys keep the points as drawn.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

namespace {

// Turns pixel coordinates into the fixed points that shapes hold, applying FloatToFixed to each
// coordinate.
std::vector<TFixedPoint> Pixels(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<TFixedPoint> points;
    for (auto [x, y] : xy) points.push_back({FloatToFixed(x), FloatToFixed(y)});
    return points;
}

}  // namespace

TEST(AddKeyframe, TextCopiesTheWholeStateAsItsOwnRecord) {
    TTextLayer layer({"Hello", "World"});
    layer.State.FontName = "DejaVu Sans";
    layer.State.Time = 1500000;
    layer.State.ShadowEnabled = 1;
    layer.AddKeyframe();
    ASSERT_EQ(layer.Keyframes.size(), 1u);
    // LastKeyframe points at the stored copy, which equals State field for field.
    EXPECT_EQ(layer.LastKeyframe, layer.Keyframes.back().get());
    EXPECT_EQ(*layer.LastKeyframe, layer.State);
    // Editing State after the key leaves the key as it was taken.
    layer.State.FontName = "Other";
    EXPECT_EQ(layer.Keyframes[0]->FontName, "DejaVu Sans");
    EXPECT_EQ(layer.Keyframes[0]->Time, 1500000);
}

TEST(AddKeyframe, LineTakenWhileTurnedStoresUnrotatedPoints) {
    for (TShapeKind kind : {TShapeKind::Line, TShapeKind::Curve}) {
        TSignLayer layer(kind);
        const auto drawn = Pixels({{100, 100}, {200, 100}, {150, 40}});
        layer.State.Points = drawn;
        layer.State.Angle = 30;
        layer.AddKeyframe();
        const auto& key = layer.Keyframes[0]->Points;
        EXPECT_EQ(key[0], drawn[0]);  // the origin of the turn
        // The other points are stored turned by minus Angle about the first point, and Angle
        // itself is kept, so the turn can be redone when drawing.
        EXPECT_EQ(key[1], RotatePoint(drawn[1], drawn[0], -30));
        EXPECT_EQ(layer.Keyframes[0]->Angle, 30);
        EXPECT_EQ(layer.State.Points, drawn);  // the live points are not touched

        // Drawing turns the key's points back by Angle about the first
        // point: within a 16.16 unit of what was on screen when the key was
        // taken.
        ASSERT_TRUE(layer.BringToTime(0));
        // State now holds the key's points and angle; turning them by Angle again must land within
        // one fixed-point unit of the drawn points.
        auto turned = layer.State.Points;
        RotateAboutFirst(turned, static_cast<double>(layer.State.Angle));
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_NEAR(turned[i].X, drawn[i].X, 1);
            EXPECT_NEAR(turned[i].Y, drawn[i].Y, 1);
        }
    }
}

TEST(AddKeyframe, RectangleAndEllipseKeepTheirCorners) {
    for (TShapeKind kind : {TShapeKind::Rectangle, TShapeKind::Ellipse}) {
        TSignLayer layer(kind);
        layer.State.Points = Pixels({{10, 10}, {110, 60}});
        layer.State.Angle = 30;
        layer.AddKeyframe();
        // Rectangle and ellipse keys store the corners unchanged even when an angle is set.
        EXPECT_EQ(layer.Keyframes[0]->Points, layer.State.Points);
    }
    // A line with no angle set is stored unchanged as well.
    TSignLayer unturned(TShapeKind::Line);
    unturned.State.Points = Pixels({{1, 2}, {3, 4}});
    unturned.AddKeyframe();
    EXPECT_EQ(unturned.Keyframes[0]->Points, unturned.State.Points);
}

TEST(Layers, ConstructionDefaults) {
    TTextLayer text({"a"});
    EXPECT_EQ(text.Kind(), LayerKind::Text);
    EXPECT_EQ(text.Enabled, 1);
    EXPECT_EQ(text.RenderTime, 0);
    EXPECT_TRUE(text.Keyframes.empty());
    EXPECT_EQ(text.LastKeyframe, nullptr);
    EXPECT_EQ(text.Lines, QStringList{"a"});

    TSignLayer sign(TShapeKind::Curve);
    EXPECT_EQ(sign.Kind(), LayerKind::Sign);
    // A new curve starts with one point, no line colour and no point selected (-1).
    EXPECT_EQ(sign.State.Points.size(), 1u);
    EXPECT_EQ(sign.State.LineColor, kColorNone);
    EXPECT_EQ(sign.SelectedPoint, -1);
    EXPECT_EQ(sign.DrawingMode, 0);
    EXPECT_EQ(sign.State.PosX, 50);
    EXPECT_EQ(sign.State.PosY, 50);
}

TEST(ImageLayer, MissingFileFallsBackToTheDefaultPictures) {
    WorkBitmap picture(3, 2), mask(3, 2);
    picture.Row(0)[0] = 9;
    mask.Row(1)[2] = 200;
    TImageLayer layer(picture, mask, "/nonexistent/logo.png");
    EXPECT_EQ(layer.Kind(), LayerKind::Image);
    // The file cannot be read, so the bitmaps passed in are kept and loading frame 0 fails.
    EXPECT_EQ(layer.Picture, picture);
    EXPECT_EQ(layer.PictureMask, mask);
    EXPECT_EQ(layer.CurrentFrame, 0);
    EXPECT_FALSE(layer.LoadPictureFrame(0));
}

TEST(ImageLayer, LoadsPictureOverWhiteAndAlphaAsMask) {
    QTemporaryDir dir;
    const QString path = dir.filePath("logo.png");
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    ASSERT_TRUE(image.save(path));
    TImageLayer layer(WorkBitmap(1, 1), WorkBitmap(1, 1), path);
    ASSERT_EQ(layer.Picture.Width(), 2);
    const uint8_t colour[] = {0, 0, 255, 255, 255, 255};  // red, then white where transparent
    const uint8_t mask[] = {255, 255, 255, 0, 0, 0};
    // Pixels take three bytes each with blue first, so red reads 0, 0, 255; the mask repeats the
    // alpha in all three bytes.
    EXPECT_TRUE(std::equal(colour, colour + 6, layer.Picture.Row(0)));
    EXPECT_TRUE(std::equal(mask, mask + 6, layer.PictureMask.Row(0)));
    // A still PNG counts as one frame and is not animated.
    EXPECT_EQ(layer.Animated, 0);
    EXPECT_EQ(layer.FrameCount, 1);
}

TEST(Clone, IsDeepAndKeepsLastKeyframe) {
    TSignLayer layer(TShapeKind::Line);
    layer.State.Points = Pixels({{0, 0}, {5, 5}});
    layer.AddKeyframe();
    layer.State.Time = 10;
    layer.AddKeyframe();
    layer.Enabled = 0;
    auto clone = layer.Clone();
    auto& copy = static_cast<TSignLayer&>(*clone);
    ASSERT_EQ(copy.Keyframes.size(), 2u);
    // The copy's LastKeyframe points into its own key list, not into the original's.
    EXPECT_EQ(copy.LastKeyframe, copy.Keyframes[1].get());
    EXPECT_EQ(copy.Enabled, 0);
    EXPECT_EQ(copy.ShapeKind, TShapeKind::Line);
    // Changing a point in the copy must leave the original's key alone.
    copy.Keyframes[0]->Points[1].X = 1;
    EXPECT_NE(layer.Keyframes[0]->Points[1].X, 1);
}
