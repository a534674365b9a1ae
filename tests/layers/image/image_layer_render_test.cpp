/*
 * Checks TImageLayer::Render against arithmetic written out separately in this file. Seeded
 * generators make random pictures, masks and frames. The same inputs go to the layer and to
 * ExpectedBlend, or to RotatedModeBlend over a copy of the frame, and the outputs must match pixel
 * for pixel, together with the bounds and sizes the layer writes back into State. Further cases
 * cover scaling through SmoothResize, tiling, turning, reuse of kept working pictures against a
 * Clone, opacity and keyframes, and GIF frame choice from files that MakeTestGif writes into a
 * temporary directory.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <random>

#include "gif_writer.h"
#include "layers/ImageLayer.h"
#include "layers/image/PictureFrameCache.h"
#include "layers/pixel/PixelOps.h"

namespace {

WorkBitmap RandomBitmap(int width, int height, std::mt19937& rng) {
    WorkBitmap b(width, height);
    // Stride times height reaches the padding bytes as well, and each byte takes the low eight
    // bits of one generator draw.
    for (int k = 0; k < b.Stride() * height; ++k) b.Bits()[k] = static_cast<uint8_t>(rng());
    return b;
}

// Coverage with empty, full and partial pixels.
WorkBitmap RandomMask(int width, int height, std::mt19937& rng) {
    WorkBitmap b = RandomBitmap(width, height, rng);
    // Draws below 60 become empty coverage and draws above 200 become full coverage, so a mask has
    // a mix of empty, full and partial pixels.
    for (int k = 0; k < b.Stride() * height; ++k) {
        if (b.Bits()[k] < 60) b.Bits()[k] = 0;
        if (b.Bits()[k] > 200) b.Bits()[k] = 255;
    }
    return b;
}

WorkBitmap Solid(int width, int height, uint8_t value) {
    WorkBitmap b(width, height);
    std::fill(b.Bits(), b.Bits() + b.Stride() * height, value);
    return b;
}

QImage RandomFrame(int width, int height, std::mt19937& rng) {
    // Format_RGB32 keeps alpha opaque, so comparing whole QImages compares only colour.
    QImage frame(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.setPixel(x, y, qRgb(rng() & 0xff, rng() & 0xff, rng() & 0xff));
    return frame;
}

// The blend modes as the editor lists them, written out independently.
int Combined(int mode, int c, int d) {
    // Each case uses plain integer arithmetic; for example, mode 2 with c = 200 and d = 100 gives
    // 45, and mode 7 with c = d = 128 gives 128.
    switch (mode) {
        case 1:
            return std::min(255, c + d);
        case 2:
            return c + d > 254 ? c + d - 255 : 0;
        case 3:
            return d * c / 255;
        case 4:
            return c + d - d * c / 255;
        case 5:
            return std::max(c, d);
        case 6:
            return std::min(c, d);
        case 7:
            return c + d - c * d / 128;
        case 8:
            return std::abs(c - d);
        default:
            return c;
    }
}

int FloorDiv256(int n) {
    // C++ division truncates towards zero, so negatives need their own branch: -1 gives -1, -256
    // gives -1 and -257 gives -2.
    return n >= 0 ? n / 256 : -((-n + 255) / 256);
}

int Channel(QRgb p, int k) {
    // Byte k of a pixel in a WorkBitmap row is read as blue, green and then red, which is why the
    // result is rebuilt as qRgb(v[2], v[1], v[0]).
    return k == 0 ? qBlue(p) : (k == 1 ? qGreen(p) : qRed(p));
}

// The frame after blending the picture at (left, top) by the stated
// arithmetic: mode first, then coverage by subtraction and a floored step.
QImage ExpectedBlend(const QImage& frame, const WorkBitmap& colour, const WorkBitmap& mask,
                     int mode, int opacity, int left, int top) {
    QImage out = frame.copy();
    for (int j = 0; j < colour.Height(); ++j) {
        for (int i = 0; i < colour.Width(); ++i) {
            const int x = left + i, y = top + j;
            // Picture pixels that land outside the frame are skipped, so a placement cut by an
            // edge is compared only where it shows.
            if (x < 0 || y < 0 || x >= frame.width() || y >= frame.height()) continue;
            const QRgb d = frame.pixel(x, y);
            int v[3];
            for (int k = 0; k < 3; ++k) {
                const int dk = Channel(d, k);
                const int c = Combined(mode, colour.Row(j)[3 * i + k], dk);
                // Opacity is taken off the coverage, not multiplied in: mask 255 at opacity 90
                // gives 90, and mask 100 at opacity 90 gives 0.
                const int a = std::max(0, mask.Row(j)[3 * i + k] - (255 - opacity));
                // With full coverage, black under white gives 0 + floor(255 * 255 / 256) = 254,
                // which is why the drawn pixels in later tests read 254 rather than 255.
                v[k] = dk + FloorDiv256(a * (c - dk));
            }
            out.setPixel(x, y, qRgb(v[2], v[1], v[0]));
        }
    }
    return out;
}

std::unique_ptr<TImageLayer> LayerOf(const WorkBitmap& colour, const WorkBitmap& mask) {
    // The empty path means there is no file to load, so the layer draws the bitmaps it is given.
    return std::make_unique<TImageLayer>(colour, mask, QString());
}

// The layer's state percent for a pixel position on a frame side.
double Percent(int pixels, int side) {
    // The position round-trips through the anchor: 6 of 64 is 9.375 percent, and 9.375 percent of
    // 64 is 6 again.
    return 100.0 * pixels / side;
}

}  // namespace

TEST(ImageLayerRender, PlainPictureAtItsAnchorInEveryBlendMode) {
    std::mt19937 rng(11);
    const WorkBitmap colour = RandomBitmap(7, 5, rng);
    const WorkBitmap mask = RandomMask(7, 5, rng);
    const QImage frame = RandomFrame(64, 48, rng);
    // Inside the frame, and cut by each edge: the modes blend a copy of the
    // visible part only.
    const QPoint places[] = {{6, 24}, {-3, -2}, {60, 45}};
    for (int mode = 0; mode <= 8; ++mode) {
        for (QPoint at : places) {
            auto layer = LayerOf(colour, mask);
            layer->State.PosX = Percent(at.x(), 64);
            layer->State.PosY = Percent(at.y(), 48);
            layer->State.BlendMode = mode;
            // Modes 0 to 8 get opacities from 90 to 250, so every case blends with partial
            // coverage.
            layer->State.Opacity = 90 + 20 * mode;
            QImage out = frame.copy();
            layer->Render(out, 1, 0);
            ASSERT_EQ(out, ExpectedBlend(frame, colour, mask, mode, 90 + 20 * mode, at.x(), at.y()))
                << "mode " << mode << " at " << at.x() << "," << at.y();
            // The recorded bounds are the unclipped rectangle, so they can be negative or run past
            // the frame, and the right edge is left plus the drawn width.
            EXPECT_EQ(layer->State.BoundsLeft, at.x());
            EXPECT_EQ(layer->State.BoundsTop, at.y());
            EXPECT_EQ(layer->State.BoundsRight, at.x() + 7);
            EXPECT_EQ(layer->State.BoundsBottom, at.y() + 5);
            EXPECT_EQ(layer->State.DrawnWidth, 7);
            EXPECT_EQ(layer->State.DrawnHeight, 5);
            // The kept picture is not changed by the mode's write-back.
            EXPECT_EQ(layer->Picture, colour);
        }
    }
}

TEST(ImageLayerRender, AnchorOfTheExample) {
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::black);
    auto layer = LayerOf(Solid(2, 2, 255), Solid(2, 2, 255));
    // 10 percent of 640 is 64 and 50 percent of 480 is 240, so the 2 by 2 picture covers (64, 240)
    // to (65, 241) and nothing next to it.
    layer->State.PosX = 10;
    layer->State.PosY = 50;
    layer->Render(frame, 1, 0);
    EXPECT_EQ(frame.pixel(64, 240), qRgb(254, 254, 254));
    EXPECT_EQ(frame.pixel(63, 240), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(64, 239), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(65, 241), qRgb(254, 254, 254));
    EXPECT_EQ(frame.pixel(66, 241), qRgb(0, 0, 0));
}

TEST(ImageLayerRender, MultiplyWithWhiteLeavesTheFrame) {
    std::mt19937 rng(5);
    const QImage frame = RandomFrame(40, 30, rng);
    auto layer = LayerOf(Solid(20, 10, 255), Solid(20, 10, 255));
    // Multiply with white gives d * 255 / 255 = d, and full coverage then moves each channel by
    // floor(255 * 0 / 256) = 0.
    layer->State.BlendMode = 3;
    layer->State.PosX = 25;
    layer->State.PosY = 10;
    QImage out = frame.copy();
    layer->Render(out, 1, 0);
    EXPECT_EQ(out, frame);
    // In "Normal" the same picture does move the frame.
    layer->State.BlendMode = 0;
    layer->Render(out, 1, 0);
    EXPECT_NE(out, frame);
}

TEST(ImageLayerRender, ScaledPictureIsTheSmoothResizeOfColourAndMask) {
    std::mt19937 rng(2);
    const WorkBitmap colour = RandomBitmap(10, 8, rng);
    const WorkBitmap mask = RandomMask(10, 8, rng);
    const QImage frame = RandomFrame(80, 40, rng);
    struct Case {
        uint8_t autoSize;
        double ratio;
        int widthPercent, heightPercent;
        QSize drawn;
    };
    // 200 percent is a factor of 4 (10 to 40), 50 percent halves 8 to 4, 150 percent gives 22.5
    // rounded half to even to 22, an auto size of 0.25 of 80 gives 20 by 16, and 1 percent rounds
    // to 0, which becomes 1.
    for (const Case& c : {Case{0, 0, 200, 50, {40, 4}}, Case{0, 0, 150, 100, {22, 8}},
                          Case{1, 0.25, 100, 100, {20, 16}}, Case{0, 0, 1, 1, {1, 1}}}) {
        auto layer = LayerOf(colour, mask);
        layer->State.AutoSize = c.autoSize;
        layer->State.AutoSizeRatio = c.ratio;
        layer->State.WidthPercent = c.widthPercent;
        layer->State.HeightPercent = c.heightPercent;
        // 5 percent of 80 and 10 percent of 40 both give 4, hence the corner (4, 4) in the
        // expected blend.
        layer->State.PosX = 5;
        layer->State.PosY = 10;
        layer->State.BlendMode = 4;
        QImage out = frame.copy();
        layer->Render(out, 1, 0);
        EXPECT_EQ(QSize(layer->State.DrawnWidth, layer->State.DrawnHeight), c.drawn);
        WorkBitmap scaledColour(c.drawn.width(), c.drawn.height());
        WorkBitmap scaledMask(c.drawn.width(), c.drawn.height());
        SmoothResize(colour, scaledColour);
        SmoothResize(mask, scaledMask);
        EXPECT_EQ(out, ExpectedBlend(frame, scaledColour, scaledMask, 4, 255, 4, 4))
            << c.drawn.width() << "x" << c.drawn.height();
        EXPECT_EQ(layer->State.BoundsRight, 4 + c.drawn.width());
    }
}

TEST(ImageLayerRender, QuarterTurnStandsTheExamplePictureUpright) {
    QImage frame(400, 300, QImage::Format_RGB32);
    frame.fill(Qt::black);
    auto layer = LayerOf(Solid(200, 100, 255), Solid(200, 100, 255));
    layer->State.PosX = 25;                 // 100 of 400
    layer->State.PosY = Percent(100, 300);  // 100 of 300
    layer->State.Angle = 90;
    layer->Render(frame, 1, 0);
    // The reported box is a pixel wider on each side than the drawn area because the turn rounds
    // distances and directions first.
    EXPECT_EQ(layer->State.BoundsLeft, 149);
    EXPECT_EQ(layer->State.BoundsTop, 50);
    EXPECT_EQ(layer->State.BoundsRight, 251);
    EXPECT_EQ(layer->State.BoundsBottom, 250);
    // 100 wide and 200 high, from (150, 50) to (250, 250).
    QRect covered;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (frame.pixel(x, y) != qRgb(0, 0, 0)) covered |= QRect(x, y, 1, 1);
    EXPECT_EQ(covered, QRect(150, 50, 100, 200));
}

TEST(ImageLayerRender, TurnedPictureBlendsOnlyWhereTheWholeFrameBlendWould) {
    // Drawing through the covered part of the frame gives the pixels of the
    // turned blend over the whole frame, wherever the picture lies.
    std::mt19937 rng(9);
    const WorkBitmap colour = RandomBitmap(23, 14, rng);
    const WorkBitmap mask = RandomMask(23, 14, rng);
    const QImage frame = RandomFrame(70, 50, rng);
    struct Case {
        int64_t angle;
        QPoint at;
        int mode;
    };
    for (const Case& c : {Case{30, {20, 15}, 0}, Case{-45, {-8, 30}, 3}, Case{200, {55, -5}, 7},
                          Case{90, {40, 40}, 8}, Case{721, {1, 1}, 1}}) {
        auto layer = LayerOf(colour, mask);
        layer->State.PosX = Percent(c.at.x(), 70);
        layer->State.PosY = Percent(c.at.y(), 50);
        layer->State.Angle = c.angle;
        layer->State.BlendMode = c.mode;
        layer->State.Opacity = 222;
        QImage out = frame.copy();
        layer->Render(out, 1, 0);

        const QPoint corner = [&] {
            // Where the turn about the centre puts the top left corner.
            const double cx = 23 / 2 + c.at.x(), cy = 14 / 2 + c.at.y();
            const double r = std::hypot(cx - c.at.x(), cy - c.at.y());
            const double q = std::atan2(cx - c.at.x(), cy - c.at.y()) * 180 / 3.1415926;
            const double a = (c.angle + q) * 3.1415926 / 180;
            return QPoint(static_cast<int>(std::nearbyint(cx - r * std::sin(a))),
                          static_cast<int>(std::nearbyint(cy - r * std::cos(a))));
        }();
        WorkBitmap whole(frame);
        // The layer's angle is passed negated because State.Angle and RotatedModeBlend turn in
        // opposite senses.
        RotatedModeBlend(colour, mask, whole, static_cast<BlendMode>(c.mode), Placement::Corner,
                         -static_cast<double>(c.angle), 222, corner.x(), corner.y());
        // An exact match shows that limiting the work to the covered part of the frame changes no
        // pixel.
        EXPECT_EQ(out, whole.ToImage()) << "angle " << c.angle;
    }
}

TEST(ImageLayerRender, TilesRepeatOverTheFrameAndReportBoundsOutsideIt) {
    std::mt19937 rng(4);
    const WorkBitmap colour = RandomBitmap(3, 2, rng);
    const WorkBitmap mask = RandomMask(3, 2, rng);
    const QImage frame = RandomFrame(20, 10, rng);
    for (int mode : {0, 8}) {
        auto layer = LayerOf(colour, mask);
        layer->State.TileMode = 1;
        layer->State.TileSpacing = 1;
        layer->State.BlendMode = mode;
        layer->State.PosX = 50;  // tiles ignore the position
        QImage out = frame.copy();
        layer->Render(out, 1, 0);
        // The plane is the diagonal, 22 pixels, centred: its corner at
        // (10 - 11, 5 - 11); tiles every 4 columns and 3 rows, gaps empty.
        WorkBitmap planeColour(22, 22), planeMask(22, 22);
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x)
                if (x % 4 < 3 && y % 3 < 2)
                    for (int k = 0; k < 3; ++k) {
                        planeColour.Row(y)[3 * x + k] = colour.Row(y % 3)[3 * (x % 4) + k];
                        planeMask.Row(y)[3 * x + k] = mask.Row(y % 3)[3 * (x % 4) + k];
                    }
        EXPECT_EQ(out, ExpectedBlend(frame, planeColour, planeMask, mode, 255, -1, -6))
            << "mode " << mode;
        // A tiled layer reports this fixed box above and left of the frame whatever the plane
        // covers.
        EXPECT_EQ(layer->State.BoundsLeft, -100);
        EXPECT_EQ(layer->State.BoundsTop, -100);
        EXPECT_EQ(layer->State.BoundsRight, -10);
        EXPECT_EQ(layer->State.BoundsBottom, -10);

        // Turned, the same plane turns counter-clockwise about the frame's
        // centre.
        layer->State.Angle = 30;
        out = frame.copy();
        layer->Render(out, 1, 0);
        WorkBitmap whole(frame);
        RotatedModeBlend(planeColour, planeMask, whole, static_cast<BlendMode>(mode),
                         Placement::Centred, -30, 255, 10, 5);
        EXPECT_EQ(out, whole.ToImage()) << "mode " << mode;
        EXPECT_LT(layer->State.BoundsRight, 0);
    }
}

TEST(ImageLayerRender, KeptWorkingPicturesGiveTheFramesOfAFreshLayer) {
    // One layer drawn through a run of changes against a fresh copy (which
    // starts with nothing kept) at every step.
    std::mt19937 rng(6);
    auto layer = LayerOf(RandomBitmap(12, 9, rng), RandomMask(12, 9, rng));
    const QImage frame = RandomFrame(90, 60, rng);
    layer->State.PosX = 10;
    layer->State.PosY = 20;
    auto step = [&](const char* what) {
        // Clone has nothing kept, so it gives the reference for whatever the original may have
        // reused from earlier renders.
        auto fresh = layer->Clone();
        QImage kept = frame.copy(), reference = frame.copy();
        layer->Render(kept, 1, 0);
        fresh->Render(reference, 1, 0);
        EXPECT_EQ(kept, reference) << what;
        EXPECT_EQ(layer->State, static_cast<TImageLayer&>(*fresh).State) << what;
    };
    step("natural size");
    layer->State.BlendMode = 6;
    step("darken");
    // A second render with the state unchanged checks the path that reuses kept pictures.
    step("darken again");
    layer->State.WidthPercent = 150;
    step("wider");
    layer->Picture.Row(3)[6] ^= 0xff;  // the editor changes the picture in place
    step("picture changed");
    layer->State.TileMode = 1;
    step("tiled");
    layer->State.TileSpacing = 4;
    step("tiles spaced");
    // This flips a mask byte in place while the layer is tiled, with no change to State.
    layer->PictureMask.Row(0)[0] ^= 0x80;
    step("mask changed");
    layer->State.Angle = 15;
    step("tiles turned");
    layer->State.TileMode = 0;
    step("turned");
    layer->State.HeightPercent = 40;
    step("shorter");
    layer->State.WidthPercent = layer->State.HeightPercent = 100;
    step("natural again");
}

TEST(ImageLayerRender, NothingIsDrawnAtOpacityZeroOrBeforeTheFirstKey) {
    std::mt19937 rng(8);
    const QImage frame = RandomFrame(30, 20, rng);
    auto layer = LayerOf(Solid(5, 5, 0), Solid(5, 5, 255));
    // At opacity zero nothing is drawn, and the bounds are left at their initial values.
    layer->State.Opacity = 0;
    QImage out = frame.copy();
    layer->Render(out, 1, 0);
    EXPECT_EQ(out, frame);
    EXPECT_EQ(layer->State.BoundsRight, 0);

    layer->State.Opacity = 255;
    layer->State.Time = 1000000;
    layer->AddKeyframe();
    // The only key is at 1 s, so a time one microsecond earlier draws nothing, and the key's own
    // time draws.
    layer->Render(out, 1, 999999);
    EXPECT_EQ(out, frame);
    layer->Render(out, 1, 1000000);
    EXPECT_NE(out, frame);
}

namespace {

// Five 5 x 1 frames of 0.1 s; frame i is red with a green pixel at x = i.
QString FiveFrameGif(const QTemporaryDir& dir) {
    const GifPalette palette{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}}};
    std::vector<GifTestFrame> frames;
    for (int i = 0; i < 5; ++i) {
        // Fields in order: left, top, width, height, disposal 1, no transparent index, 10
        // hundredths of a second, not interlaced.
        GifTestFrame f{0, 0, 5, 1, 1, -1, 10, false, std::vector<uint8_t>(5, 0)};
        f.pixels[i] = 1;
        frames.push_back(f);
    }
    const QString path = dir.filePath("five.gif");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MakeTestGif(5, 1, palette, frames));
    return path;
}

// Which frame the layer drew: the green pixel's column.
int DrawnFrame(TImageLayer& layer, int64_t time) {
    QImage frame(5, 1, QImage::Format_RGB32);
    frame.fill(Qt::black);
    layer.Render(frame, 1, time);
    int shown = -1;
    // Returns -1 when no pixel is green, and the rightmost green column otherwise.
    for (int x = 0; x < 5; ++x)
        if (qGreen(frame.pixel(x, 0)) > 200) shown = x;
    return shown;
}

}  // namespace

TEST(ImageLayerRender, AnimationFollowsTheTimeSinceTheFirstKey) {
    QTemporaryDir dir;
    const QString path = FiveFrameGif(dir);
    TImageLayer layer(WorkBitmap(1, 1), WorkBitmap(1, 1), path);
    ASSERT_EQ(layer.Animated, 1);
    EXPECT_EQ(layer.FrameCount, 5);
    EXPECT_EQ(layer.FrameDelay, 10);
    layer.State.Time = 2000000;
    layer.AddKeyframe();
    layer.State.Time = 1000000;  // keys in time order: this one comes first
    // Inserting at the front keeps the keys in time order, with 1 s first and 2 s second.
    layer.Keyframes.insert(layer.Keyframes.begin(), std::make_unique<TMyImage_LAYER>(layer.State));

    // Time counts from the first key: 0.34 s is frame 3, 0.8 s is 8 frames and wraps to 3, and 0.1
    // s is frame 1.
    EXPECT_EQ(DrawnFrame(layer, 1340000), 3);
    EXPECT_EQ(layer.CurrentFrame, 3);
    EXPECT_EQ(DrawnFrame(layer, 1800000), 3);  // eight frames in: looped round
    EXPECT_EQ(DrawnFrame(layer, 1100000), 1);  // backwards too
    layer.KeepLooping = 0;
    EXPECT_EQ(DrawnFrame(layer, 1440000), 4);
    // Without looping, 0.8 s is past the run, so the last frame drawn, 4, stays on the frame and
    // in CurrentFrame.
    EXPECT_EQ(DrawnFrame(layer, 1800000), 4);  // past the end: the last frame shown stays
    EXPECT_EQ(layer.CurrentFrame, 4);
    EXPECT_EQ(DrawnFrame(layer, 1210000), 2);

    // Without keys the animation runs from the start of the video.
    TImageLayer unkeyed(WorkBitmap(1, 1), WorkBitmap(1, 1), path);
    // 0.26 s is 2.6 frames, which rounds to 3.
    EXPECT_EQ(DrawnFrame(unkeyed, 260000), 3);
}

TEST(ImageLayerRender, PlaceholderAndFailedFrames) {
    QTemporaryDir dir;
    // A file that cannot be read: the editor's placeholder is drawn.
    TImageLayer missing(Solid(5, 1, 255), Solid(5, 1, 255), dir.filePath("gone.gif"));
    QImage frame(5, 1, QImage::Format_RGB32);
    frame.fill(Qt::black);
    missing.Render(frame, 1, 0);
    // The placeholder is the white bitmap passed in, and it blends to 254 over black.
    EXPECT_EQ(frame.pixel(2, 0), qRgb(254, 254, 254));

    // A frame that fails to load while playing leaves the previous one.
    const QString path = FiveFrameGif(dir);
    TImageLayer layer(WorkBitmap(1, 1), WorkBitmap(1, 1), path);
    EXPECT_EQ(DrawnFrame(layer, 100000), 1);
    // Clearing the cache and then removing the file makes the next frame load fail rather than
    // come from memory.
    ClearPictureFrameCache();
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(DrawnFrame(layer, 300000), 1);
    // The green pixel is still frame 1's, while CurrentFrame already reports the frame it asked
    // for.
    EXPECT_EQ(layer.CurrentFrame, 3);
}
