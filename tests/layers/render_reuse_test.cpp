// Layers keep what they drew and blend it again while everything it was
// drawn from stays the same. Each case draws a layer through a sequence of
// frames twice, with reuse and drawn directly (ReuseRenders off), onto the
// same changing backgrounds, and compares every frame: text and pictures
// must be the same bytes, shapes (rasterised by Qt, blended by our own
// arithmetic when kept) within one level a channel.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "image/gif_writer.h"
#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "text/text_test_support.h"

namespace {

// One frame of a sequence: its time and size, and an edit made to the layer
// before it is drawn (or a frame on which the layer is not drawn at all, as
// for a disabled layer).
struct Step {
    // The defaults give a 160 x 90 frame with no edit that is drawn, so Step{t} alone is a plain
    // frame at time t.
    Step(int64_t t, QSize s = {160, 90}, std::function<void(TLayer&)> e = {}, bool d = true)
        : time(t), size(s), edit(std::move(e)), drawn(d) {}
    // Times are written in steps of 40'000 per frame, and keys are 1'000'000 apart.
    int64_t time;
    QSize size;
    std::function<void(TLayer&)> edit;
    // When false, both layers still get the edit, but neither is drawn and the frame is not
    // compared.
    bool drawn;
};

template <class Layer>
std::function<void(TLayer&)> Edit(std::function<void(Layer&)> f) {
    // Wraps an edit written for one layer type so a Step can hold it. The reference dynamic_cast
    // throws std::bad_cast if the layer is of another type.
    return [f](TLayer& layer) { f(dynamic_cast<Layer&>(layer)); };
}

// The largest channel difference between the kept and the direct drawing
// over all frames; fails at once when a frame shows no layer where the
// direct one does or when the frame's fourth bytes differ.
int LargestDifference(const TLayer& layer, const std::vector<Step>& steps) {
    // Two clones take every edit and time in the same order. The layer passed in is never changed,
    // so EachEditMisses can start each edit from the same unedited layer.
    std::unique_ptr<TLayer> kept = layer.Clone(), direct = layer.Clone();
    kept->ReuseRenders = true;
    direct->ReuseRenders = false;
    int largest = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        // The edit is applied before the drawn check, so edits made on left-out frames still reach
        // both clones.
        if (step.edit) {
            step.edit(*kept);
            step.edit(*direct);
        }
        if (!step.drawn) continue;
        // The seed cycles through three backgrounds by frame index. A state repeated on the next
        // frame then meets a different background, so a kept drawing must be blended again, not
        // carried over with the old frame's pixels.
        const QImage background =
            Noise(step.size.width(), step.size.height(), static_cast<uint32_t>(i % 3));
        // Each side draws onto its own copy of the same background, so any difference comes from
        // the layer alone.
        QImage a = background.copy(), b = background.copy();
        kept->Render(a, 1, step.time);
        direct->Render(b, 1, step.time);
        // Rows are read through scan lines, so any padding at the end of a row is never compared.
        for (int y = 0; y < a.height(); ++y) {
            const auto* p = a.constScanLine(y);
            const auto* q = b.constScanLine(y);
            // Each pixel is four bytes. The fourth must match exactly, while the other three only
            // feed the largest difference that the caller checks against its tolerance.
            for (int k = 0; k < 4 * a.width(); ++k) {
                const int d = std::abs(p[k] - q[k]);
                if (k % 4 == 3) {
                    EXPECT_EQ(d, 0) << "frame " << i;
                }
                largest = std::max(largest, d);
            }
        }
    }
    return largest;
}

// Each time becomes a default Step: 160 x 90, no edit, drawn.
std::vector<Step> Times(std::initializer_list<int64_t> times) {
    std::vector<Step> steps;
    for (int64_t t : times) steps.push_back({t});
    return steps;
}

// Times that repeat states (still frames) and move between keys.
const std::initializer_list<int64_t> kKeyedTimes = {0,       0,       40'000,    40'000,   500'000,
                                                    520'000, 960'000, 1'000'000, 1'500'000};

// Text inside the default frame with a shadow on, so shadow drawing takes part in every text case.
std::unique_ptr<TTextLayer> Text(QStringList lines) {
    auto layer = MakeLayer(std::move(lines), 18);
    layer->State.PosX = 10;
    layer->State.PosY = 40;
    layer->State.TextColor = MakeColor(250, 240, 20);
    layer->State.ShadowEnabled = 1;
    layer->State.ShadowColor = MakeColor(10, 10, 90);
    return layer;
}

// Every byte, including any row padding up to Stride, is seeded random. With coverage, values
// below 60 become 0 and above 200 become 255, so the bitmap mixes fully clear, fully covered and
// partial values. Picture uses such a bitmap as its second argument, and the edits below assign
// one to PictureMask.
WorkBitmap Pattern(int width, int height, uint32_t seed, bool coverage) {
    std::mt19937 rng(seed);
    WorkBitmap b(width, height);
    for (int k = 0; k < b.Stride() * height; ++k) {
        int v = static_cast<int>(rng() & 0xff);
        if (coverage && v < 60) v = 0;
        if (coverage && v > 200) v = 255;
        b.Bits()[k] = static_cast<uint8_t>(v);
    }
    return b;
}

// Fixed seeds 1 and 2 make every Picture the same. Opacity 230 keeps the blend partial.
std::unique_ptr<TImageLayer> Picture(int width = 24, int height = 14) {
    auto layer = std::make_unique<TImageLayer>(Pattern(width, height, 1, false),
                                               Pattern(width, height, 2, true), QString());
    layer->State.PosX = 30;
    layer->State.PosY = 20;
    layer->State.Opacity = 230;
    return layer;
}

// Turns pixel coordinates into the fixed-point points that shape layers store.
std::vector<TFixedPoint> Points(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<TFixedPoint> points;
    for (auto [x, y] : xy) points.push_back({FloatToFixed(x), FloatToFixed(y)});
    return points;
}

// Opacity 200 makes every shape blend over the background rather than cover it.
std::unique_ptr<TSignLayer> Shape(TShapeKind kind, std::vector<TFixedPoint> points) {
    auto layer = std::make_unique<TSignLayer>(kind);
    layer->State.Points = std::move(points);
    layer->State.LineWidth = 3;
    layer->State.LineColor = MakeColor(230, 30, 30);
    layer->State.FillColor = MakeColor(20, 200, 60);
    layer->State.Opacity = 200;
    return layer;
}

// Two keys a second apart, the second made by `change`.
template <class Layer>
void KeyedBy(Layer& layer, const std::function<void(Layer&)>& change) {
    // The first key is added before `change` runs, so it holds the unchanged state. The second, at
    // 1'000'000, holds the changed one, and times in between fall between the two keys.
    layer.State.Time = 0;
    layer.AddKeyframe();
    change(layer);
    layer.State.Time = 1'000'000;
    layer.AddKeyframe();
}

// The repeated 80'000 makes the last frame a still repeat of the one before. Stroke and stroke
// fill are both on, so outlined text is kept too.
TEST(RenderReuse, TextStaticAndKeyed) {
    auto outlined = Text({"Kept", "text"});
    outlined->State.StrokeEnabled = 1;
    outlined->State.StrokeWidth = 2;
    outlined->State.StrokeFilled = 1;
    outlined->State.StrokeFillColor = MakeColor(40, 200, 200);
    EXPECT_EQ(LargestDifference(*outlined, Times({0, 40'000, 80'000, 80'000})), 0);

    auto keyed = Text({"Keyed"});
    KeyedBy<TTextLayer>(*keyed, [](TTextLayer& l) {
        l.State.PosX = 40;
        l.State.Opacity = 90;
        l.State.Angle = 30;
    });
    // kKeyedTimes repeats 0 and 40'000 and steps between the keys, so kept drawings must follow
    // the interpolated position, opacity and angle exactly.
    EXPECT_EQ(LargestDifference(*keyed, Times(kKeyedTimes)), 0);
}

// Both a looping and a one-off scroll run for 1'200'000 at one frame per 40'000, then repeat the
// last time once as a still frame.
TEST(RenderReuse, ScrollingTextLoopedAndOnce) {
    for (const uint8_t loop : {uint8_t{0}, uint8_t{1}}) {
        auto layer = Text({"Scrolled", "lines"});
        layer->State.ScrollEnabled = 1;
        layer->State.ScrollLength = 90;
        layer->State.ScrollInterval = 7.5;  // fractions of a pixel a frame
        layer->State.ScrollLoop = loop;
        layer->State.ScrollFadeIn = 1;
        std::vector<Step> steps;
        for (int64_t t = 0; t <= 1'200'000; t += 40'000) steps.push_back({t});
        steps.push_back({1'200'000});
        EXPECT_EQ(LargestDifference(*layer, steps), 0) << "loop " << int(loop);
    }
}

TEST(RenderReuse, TiledTextTurnedAndStraight) {
    struct Case {
        int64_t angle;
        int spacing;
    };
    // The cases cover a turn, no turn, a negative turn with zero spacing, and a turn past 360 with
    // negative spacing.
    for (const Case c : {Case{30, 12}, Case{0, 12}, Case{-20, 0}, Case{390, -4}}) {
        auto layer = Text({"CONFIDENTIAL"});
        layer->State.TileMode = 1;
        layer->State.TileSpacing = c.spacing;
        layer->State.Angle = c.angle;
        layer->State.Opacity = 140;
        std::vector<Step> steps = Times({0, 40'000, 80'000});
        // Frame size switches to 90 x 160 and back, so a kept drawing must not assume the size it
        // was made at.
        steps.push_back({120'000, {90, 160}});  // another frame size
        steps.push_back({160'000, {90, 160}});
        // Each of the last two frames changes one property, so the kept drawing must be remade or
        // reblended in each case.
        steps.push_back({200'000, {160, 90}, Edit<TTextLayer>([](TTextLayer& l) {
                             l.State.Angle += 15;  // only the turn changes
                         })});
        steps.push_back({240'000, {160, 90}, Edit<TTextLayer>([](TTextLayer& l) {
                             l.State.Opacity = 255;  // only the blend changes
                         })});
        EXPECT_EQ(LargestDifference(*layer, steps), 0)
            << "angle " << c.angle << ", spacing " << c.spacing;
    }
    // Tiling with a keyed quarter turn: the angle itself is interpolated between keys.
    auto keyed = Text({"Spinning"});
    keyed->State.TileMode = 1;
    KeyedBy<TTextLayer>(*keyed, [](TTextLayer& l) { l.State.Angle = 90; });
    EXPECT_EQ(LargestDifference(*keyed, Times(kKeyedTimes)), 0);
}

TEST(RenderReuse, PicturesPlacedEveryWayAndInEveryMode) {
    struct Case {
        uint8_t tiled;
        int64_t angle;
        int spacing;
    };
    for (const Case c :
         {Case{0, 0, 0}, Case{0, 25, 0}, Case{1, 0, 5}, Case{1, 30, 3}, Case{1, -75, -2}}) {
        // Blend modes 0 to 8 are run for each placement: 45 combinations, each compared exactly.
        for (int mode = 0; mode <= 8; ++mode) {
            auto layer = Picture();
            layer->State.TileMode = c.tiled;
            layer->State.TileSpacing = c.spacing;
            layer->State.Angle = c.angle;
            layer->State.BlendMode = mode;
            std::vector<Step> steps = Times({0, 40'000, 80'000});
            // Two frame sizes follow, taller and then back to the default.
            steps.push_back({120'000, {100, 120}});
            steps.push_back({160'000, {160, 90}});
            EXPECT_EQ(LargestDifference(*layer, steps), 0)
                << "tiled " << int(c.tiled) << ", angle " << c.angle << ", mode " << mode;
        }
    }
    auto keyed = Picture();
    KeyedBy<TImageLayer>(*keyed, [](TImageLayer& l) {
        l.State.PosX = 60;
        l.State.Angle = 50;
        l.State.WidthPercent = 150;
        l.State.Opacity = 100;
    });
    EXPECT_EQ(LargestDifference(*keyed, Times(kKeyedTimes)), 0);
}

TEST(RenderReuse, AnimatedGifFramesAtTheirOwnDelays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const GifPalette palette{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}}};
    std::vector<GifTestFrame> frames;
    // Four 12 x 8 frames, each with the palette index pattern shifted by k and with the value 10 x
    // (k + 1) that the test name calls each frame's own delay.
    for (int k = 0; k < 4; ++k) {
        std::vector<uint8_t> pixels(12 * 8);
        for (size_t p = 0; p < pixels.size(); ++p) pixels[p] = static_cast<uint8_t>((p + k) % 4);
        frames.push_back({0, 0, 12, 8, 1, 3, 10 * (k + 1), false, pixels});
    }
    const QString path = dir.filePath("spin.gif");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MakeTestGif(12, 8, palette, frames));
    file.close();

    for (const int64_t angle : {int64_t{0}, int64_t{20}}) {
        // The small Pattern picture and mask are passed along with the file path. The Animated
        // check then confirms the layer took the GIF file.
        TImageLayer layer(Pattern(2, 2, 3, false), Pattern(2, 2, 4, true), path);
        ASSERT_TRUE(layer.Animated);
        layer.State.Angle = angle;
        layer.State.WidthPercent = 300;
        layer.State.HeightPercent = 300;
        std::vector<Step> steps;
        // 36 frames from 0 to 1'400'000 cross the GIF frame changes at times that do not line up
        // with the 40'000 step.
        for (int64_t t = 0; t <= 1'400'000; t += 40'000) steps.push_back({t});
        EXPECT_EQ(LargestDifference(layer, steps), 0) << "angle " << angle;
    }
}

TEST(RenderReuse, ShapesWithinOneLevel) {
    auto line = Shape(TShapeKind::Line, Points({{10, 10}, {150, 70}, {60, 80}}));
    line->State.ArrowHead = 1;
    auto rectangle = Shape(TShapeKind::Rectangle, Points({{20, 15}, {120, 70}}));
    rectangle->State.Filled = 1;
    rectangle->State.Angle = 10;
    auto ellipse = Shape(TShapeKind::Ellipse, Points({{30, 10}, {140, 85}}));
    ellipse->State.Filled = 1;
    auto curve = Shape(TShapeKind::Curve, Points({{5, 80}, {60, 5}, {120, 85}, {155, 20}}));
    auto keyed = Shape(TShapeKind::Rectangle, Points({{20, 15}, {120, 70}}));
    keyed->State.Filled = 1;
    KeyedBy<TSignLayer>(*keyed, [](TSignLayer& l) {
        l.State.Points = Points({{40, 5}, {100, 88}});
        l.State.Angle = 40;
        l.State.Opacity = 255;
    });
    auto keyedLine = Shape(TShapeKind::Line, Points({{10, 10}, {150, 70}}));
    keyedLine->State.Angle = 20;
    KeyedBy<TSignLayer>(*keyedLine, [](TSignLayer& l) { l.State.Angle = 80; });
    // A line reaching thousands of pixels past both sides of every frame size used.
    auto offFrame = Shape(TShapeKind::Line, Points({{-5000, 45}, {5000, 50}}));

    int largest = 0;
    for (const TSignLayer* layer : {line.get(), rectangle.get(), ellipse.get(), curve.get(),
                                    keyed.get(), keyedLine.get(), offFrame.get()}) {
        std::vector<Step> steps = Times(kKeyedTimes);
        // A smaller frame comes last, after the keyed times.
        steps.push_back({1'600'000, {120, 100}});
        const int difference = LargestDifference(*layer, steps);
        EXPECT_LE(difference, 1) << "shape kind " << static_cast<int>(layer->ShapeKind);
        largest = std::max(largest, difference);
    }
    // Only printed for information; the pass or fail comes from the EXPECT_LE above.
    std::printf("shapes: largest difference from direct drawing %d\n", largest);
}

// Every field of a record edited between two frames: the kept drawing must
// not outlive its inputs. Edits that do not change the drawing pass too.
template <class Layer>
void EachEditMisses(const Layer& layer, const std::vector<std::function<void(Layer&)>>& edits,
                    int tolerance) {
    // Each edit gets its own run from the unedited layer. Two frames at the same state come first,
    // then the edit lands just before the third frame, and one more frame follows it.
    for (size_t k = 0; k < edits.size(); ++k) {
        std::vector<Step> steps = Times({0, 40'000});
        steps.push_back({80'000, {160, 90}, Edit<Layer>(edits[k])});
        steps.push_back({120'000});
        EXPECT_LE(LargestDifference(layer, steps), tolerance) << "edit " << k;
    }
}

TEST(RenderReuse, TextEditsBetweenFrames) {
    using E = std::function<void(TTextLayer&)>;
    std::vector<E> edits = {
        [](auto& l) { l.State.PosX += 3; },
        [](auto& l) { l.State.PosY += 2; },
        [](auto& l) { l.State.AutoSize = 1, l.State.AutoFontRatio = 0.1; },
        [](auto& l) { l.State.Opacity = 120; },
        [](auto& l) { l.State.TextColor = MakeColor(0, 255, 0); },
        [](auto& l) { l.State.Angle = 12; },
        [](auto& l) { l.State.TileMode = 1; },
        [](auto& l) { l.State.TileSpacing = 9; },
        [](auto& l) { l.State.ScrollEnabled = 1; },
        [](auto& l) { l.State.ScrollDirection = 1; },
        [](auto& l) { l.State.ScrollLength = 20; },
        [](auto& l) { l.State.ScrollInterval = 3; },
        [](auto& l) { l.State.ScrollLoop = 1; },
        [](auto& l) { l.State.ScrollFadeIn = 1; },
        [](auto& l) { l.State.ScrollFadeOut = 1; },
        [](auto& l) { l.State.Bold = 1; },
        [](auto& l) { l.State.Italic = 1; },
        [](auto& l) { l.State.FontName = "Liberation Serif"; },
        [](auto& l) { l.State.FontSize = 22; },
        [](auto& l) { l.State.LineSpacing = 2; },
        [](auto& l) { l.State.CharSpacing = 3; },
        [](auto& l) { l.State.AlignLeft = 0, l.State.AlignRight = 1; },
        [](auto& l) { l.State.AlignLeft = 0, l.State.AlignCenter = 1; },
        [](auto& l) { l.State.ScaleX = 130; },
        [](auto& l) { l.State.ScaleY = 70; },
        [](auto& l) { l.State.ShadowEnabled = 0; },
        [](auto& l) { l.State.ShadowColor = MakeColor(255, 0, 0); },
        [](auto& l) { l.State.ShadowDistance = 5; },
        [](auto& l) { l.State.StrokeEnabled = 1; },
        [](auto& l) { l.State.StrokeWidth = 3, l.State.StrokeEnabled = 1; },
        [](auto& l) { l.State.StrokeFilled = 1, l.State.StrokeEnabled = 1; },
        [](auto& l) { l.State.StrokeFillColor = MakeColor(0, 0, 255), l.State.StrokeEnabled = 1; },
        [](auto& l) { l.State.CircleEnabled = 1; },
        [](auto& l) { l.State.CircleRadiusX = 50, l.State.CircleEnabled = 1; },
        [](auto& l) { l.State.CircleRadiusY = 30, l.State.CircleEnabled = 1; },
        [](auto& l) { l.State.CircleStartAngle = 90, l.State.CircleEnabled = 1; },
        [](auto& l) { l.State.CircleEndAngle = 10, l.State.CircleEnabled = 1; },
        [](auto& l) { l.Lines[0] = "Other"; },
        [](auto& l) { l.Lines.append("more"); },
    };
    EachEditMisses(*Text({"Edited", "text"}), edits, 0);
    auto tiled = Text({"Tiles"});
    tiled->State.TileMode = 1;
    tiled->State.Angle = 30;
    // The same edits again on a tiled, turned layer, which keeps its drawing in another form than
    // plain text.
    EachEditMisses(*tiled, edits, 0);
}

TEST(RenderReuse, PictureEditsBetweenFrames) {
    using E = std::function<void(TImageLayer&)>;
    const std::vector<E> edits = {
        [](auto& l) { l.State.PosX += 4; },
        [](auto& l) { l.State.PosY += 3; },
        [](auto& l) { l.State.WidthPercent = 140; },
        [](auto& l) { l.State.HeightPercent = 60; },
        [](auto& l) { l.State.Opacity = 80; },
        [](auto& l) { l.State.Angle += 17; },
        [](auto& l) { l.State.BlendMode = 3; },
        [](auto& l) { l.State.TileMode = 1 - l.State.TileMode; },
        [](auto& l) { l.State.TileSpacing = 11; },
        [](auto& l) { l.State.AutoSize = 1, l.State.AutoSizeRatio = 0.3; },
        [](auto& l) { l.Picture = Pattern(24, 14, 9, false); },
        [](auto& l) { l.PictureMask = Pattern(24, 14, 10, true); },
        [](auto& l) { l.Picture.Row(3)[5] ^= 0x80; },
    };
    // Each edit is tried on straight and turned pictures, tiled and not. The last edit flips one
    // bit inside the picture, a content change that leaves the size unchanged.
    for (const int64_t angle : {int64_t{0}, int64_t{35}}) {
        for (const uint8_t tiled : {uint8_t{0}, uint8_t{1}}) {
            auto layer = Picture();
            layer->State.Angle = angle;
            layer->State.TileMode = tiled;
            EachEditMisses(*layer, edits, 0);
        }
    }
}

TEST(RenderReuse, ShapeEditsBetweenFrames) {
    using E = std::function<void(TSignLayer&)>;
    const std::vector<E> edits = {
        [](auto& l) { l.State.Opacity = 90; },
        [](auto& l) { l.State.Angle += 25; },
        [](auto& l) { l.State.LineWidth = 6; },
        [](auto& l) { l.State.Points[1].X += FloatToFixed(7); },
        [](auto& l) {
            // Adds a point, so the point list grows between frames.
            l.State.Points.push_back({FloatToFixed(15), FloatToFixed(80)});
        },
        [](auto& l) { l.State.LineColor = MakeColor(0, 0, 255); },
        [](auto& l) { l.State.FillColor = MakeColor(255, 255, 0); },
        [](auto& l) { l.State.ArrowHead = 1; },
        [](auto& l) { l.State.ArrowSize = 25, l.State.ArrowHead = 1; },
        [](auto& l) { l.State.Closed = 1; },
        [](auto& l) { l.State.Filled = 1 - l.State.Filled; },
    };
    // Each edit is tried on three kinds, each built from three points.
    for (const TShapeKind kind : {TShapeKind::Line, TShapeKind::Rectangle, TShapeKind::Ellipse}) {
        auto layer = Shape(kind, Points({{20, 15}, {120, 70}, {140, 20}}));
        EachEditMisses(*layer, edits, 1);
    }
}

TEST(RenderReuse, LayerLeftOutThenDrawnAgain) {
    // A disabled layer is not drawn; edited meanwhile, it must show the edit
    // when it comes back.
    auto text = Text({"Back"});
    auto picture = Picture();
    picture->State.Angle = 30;
    auto shape = Shape(TShapeKind::Ellipse, Points({{20, 15}, {120, 70}}));
    // Frames at 80'000 and 120'000 are left out, and the edit comes on the second of them. The
    // frame at 160'000 must then show the edit rather than the drawing kept from 40'000.
    auto steps = [](std::function<void(TLayer&)> edit) {
        std::vector<Step> s = Times({0, 40'000});
        s.push_back({80'000, {160, 90}, {}, false});
        s.push_back({120'000, {160, 90}, std::move(edit), false});
        s.push_back({160'000});
        return s;
    };
    EXPECT_EQ(LargestDifference(*text, steps(Edit<TTextLayer>([](auto& l) { l.State.PosX = 50; }))),
              0);
    EXPECT_EQ(
        LargestDifference(*picture, steps(Edit<TImageLayer>([](auto& l) { l.State.Angle = 60; }))),
        0);
    EXPECT_LE(LargestDifference(*shape, steps(Edit<TSignLayer>([](auto& l) {
                  l.State.Points[0].X += FloatToFixed(30);
              }))),
              1);
}

}  // namespace
