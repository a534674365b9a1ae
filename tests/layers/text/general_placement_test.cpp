/*
 * Tests how a text layer places and draws its block on a frame: the anchor and bounds, alignment,
 * auto size, shadow opacity, turning, text on an ellipse, strokes, and drawing only a covered
 * region. The later tests check that reused layouts, edits, frame-size changes and clones on a
 * worker thread draw the same as fresh renders. Each test builds a layer with `MakeLayer`, sets
 * its `State`, and renders it onto a uniform or noise frame. It then reads back the bounds and
 * line metrics that rendering writes into `State`. Ink is found by comparing the result with the
 * untouched frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "layers/text/GlyphEngine.h"
#include "layers/text/PlacementHelpers.h"
#include "layers/text/TextPlacement.h"
#include "text_test_support.h"

namespace {

// Opaque white background, so any drawn pixel differs from it and counts as ink.
constexpr QRgb kPaper = 0xffffffff;

// The box of the glyph outlines of `line` laid out upright at (x, y) in the
// layer's face.
QRectF GlyphBox(const TTextLayer& layer, const QString& line, double x, double y) {
    // A separate engine on the layer's face predicts where the outlines fall, without depending on
    // the render under test.
    text::GlyphEngine engine(*layer.GlyphFont);
    return engine.Layout(line, x, y).box;
}

// Ink between two rows (a line of a block).
QRect InkBetween(const QImage& drawn, const QImage& original, int top, int bottom) {
    // Starts as a null rect; uniting a null rect with another gives the other, so a band with no
    // ink stays null.
    QRect box;
    // The band's rows are clamped to the image, because bands worked out from line steps can reach
    // past the top or bottom edge.
    for (int y = std::max(top, 0); y < std::min(bottom, drawn.height()); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (Inked(drawn, original, x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

TEST(GeneralPlacement, FirstBaselineStartsAtTheAnchor) {
    auto layer = MakeLayer({"H"});
    layer->State.PosX = 10;
    layer->State.PosY = 50;
    const QImage frame = Uniform(640, 480, kPaper);
    const QImage out = Rendered(*layer, frame);

    const int h = layer->State.LineHeight, w = layer->State.TextWidth;
    EXPECT_EQ(h, text::GlyphEngine(*layer->GlyphFont).MeasureHeight("H"));
    EXPECT_EQ(layer->State.TextHeight, h);
    // PosX and PosY are percentages of the frame: 10% of 640 is 64 and 50% of 480 is 240, and that
    // point is the first baseline.
    EXPECT_EQ(layer->State.BoundsLeft, 64);
    EXPECT_EQ(layer->State.BoundsTop, 240 - h);
    EXPECT_EQ(layer->State.BoundsRight, 64 + w);
    EXPECT_EQ(layer->State.BoundsBottom, 240);
    const QRect ink = InkBox(out, frame);
    // Ink rows end at 239 because the glyph sits on row 240 without covering it.
    EXPECT_EQ(ink.bottom(), 239);  // "H" stands on the baseline y = 240
    const double inkLeft = GlyphBox(*layer, "H", 64, 240).left();
    // The ink starts at the outline box's left edge (the side bearing), truncated to a whole
    // pixel.
    EXPECT_EQ(ink.left(), static_cast<int>(inkLeft));
}

TEST(GeneralPlacement, LinesAlignInsideTheBlock) {
    // Offsets move only narrower lines; centring halves as integers.
    TMyTEXT_LAYER centred;
    centred.AlignLeft = 0;
    centred.AlignCenter = 1;
    EXPECT_EQ(text::AlignmentOffset(centred, 100, 100), 0);
    // Centring moves a line by half the spare width: (100 - 60) / 2 = 20, and (100 - 81) / 2 = 19
    // / 2 = 9 in integer division.
    EXPECT_EQ(text::AlignmentOffset(centred, 100, 60), 20);
    EXPECT_EQ(text::AlignmentOffset(centred, 100, 81), 9);

    // Lines of one glyph share their side bearings, so aligned ink edges
    // or centres line up to the rounding of the measured widths.
    for (bool right : {true, false}) {
        auto layer = MakeLayer({"HHHH", "HH", "HHH"}, 40);
        layer->State.PosX = 5;
        layer->State.PosY = 20;
        layer->State.AlignLeft = 0;
        (right ? layer->State.AlignRight : layer->State.AlignCenter) = 1;
        const QImage frame = Uniform(640, 480, kPaper);
        const QImage out = Rendered(*layer, frame);
        const int s = layer->State.LineHeight + layer->State.LineSpacing;
        // PosY 20% of 480 gives 96, the first line's baseline.
        const int baseline = 96;
        std::vector<QRect> lines;
        for (int k = 0; k < 3; ++k)
            lines.push_back(InkBetween(out, frame, baseline + k * s - s + 1, baseline + k * s + 1));
        for (int k = 1; k < 3; ++k) {
            if (right) {
                EXPECT_NEAR(lines[k].right(), lines[0].right(), 1) << k;
            } else {
                EXPECT_NEAR(lines[k].center().x(), lines[0].center().x(), 1) << k;
            }
            // The shorter lines must start well right of the widest one, which shows they were
            // really moved and do not just match by accident.
            EXPECT_GT(lines[k].left(), lines[0].left() + 10) << k;
        }
    }
}

TEST(GeneralPlacement, AutoSizeTakesFontSizeAndSpacingFromTheFrame) {
    auto automatic = MakeLayer({"Ag", "Ag"}, 18);
    automatic->State.PosX = automatic->State.PosY = 30;
    automatic->State.AutoSize = 1;
    automatic->State.AutoFontRatio = 0.05;
    automatic->State.AutoLineSpacingRatio = 0.025;
    const QImage frame = Uniform(720, 480, kPaper);
    const QImage out = Rendered(*automatic, frame);
    // The cell comes from the frame width, 0.05 × 720 = 36, and the spacing from the frame height,
    // 0.025 × 480 = 12.
    EXPECT_EQ(automatic->GlyphFont->Key().cellHeight, 36);
    EXPECT_EQ(automatic->State.TextHeight, 2 * automatic->State.LineHeight + 12);

    auto fixed = MakeLayer({"Ag", "Ag"}, 36);
    fixed->State.PosX = fixed->State.PosY = 30;
    fixed->State.LineSpacing = 12;
    // A layer given size 36 and spacing 12 directly draws the same pixels, so auto size only swaps
    // in those two values.
    EXPECT_EQ(Rendered(*fixed, frame), out);
}

TEST(GeneralPlacement, ShadowIsHalfAsOpaqueRoundedToEven) {
    // Black at alpha a over white leaves 255 - a in every channel.
    const std::pair<int, int> cases[] = {{255, 128}, {101, 50}, {3, 2}, {1, 0}};
    for (auto [opacity, alpha] : cases) {
        auto layer = MakeLayer({"I"}, 200);
        layer->State.PosX = 10;
        layer->State.PosY = 70;
        layer->State.TextColor = MakeColor(255, 0, 0);
        layer->State.ShadowEnabled = 1;
        layer->State.ShadowColor = MakeColor(0, 0, 0);
        layer->State.ShadowDistance = 40;
        layer->State.Opacity = static_cast<uint8_t>(opacity);
        const QImage frame = Uniform(400, 300, kPaper);
        const QImage out = Rendered(*layer, frame);
        // The anchor is (40, 210), 10% of 400 and 70% of 300; the shadow stem sits 40 pixels right
        // and down, clear of the red glyph.
        const QPointF stem = GlyphBox(*layer, "I", 40, 210).center() + QPointF(40, 40);
        EXPECT_EQ(out.pixel(stem.toPoint()), qRgb(255 - alpha, 255 - alpha, 255 - alpha))
            << "opacity " << opacity;
    }
}

TEST(GeneralPlacement, PositiveAngleTurnsTheBlockCounterClockwiseAboutItsCentre) {
    auto layer = [](int64_t angle) {
        auto l = MakeLayer({"HHHHHH", "H"}, 40);
        l->State.PosX = 30;
        l->State.PosY = 40;
        l->State.Angle = angle;
        return l;
    };
    const QImage frame = Uniform(640, 480, kPaper);
    auto upright = layer(0), turned = layer(90);
    const QImage a = Rendered(*upright, frame), b = Rendered(*turned, frame);
    const auto& st = upright->State;
    // PosX 30% of 640 and PosY 40% of 480 are both 192. The centre is the middle of the block,
    // whose top is one line height above the first baseline.
    const double cx = 192 + st.TextWidth / 2.0;
    const double cy = 192 - st.LineHeight + st.TextHeight / 2.0;

    // Every inked pixel of the upright block, turned a quarter
    // counter-clockwise about the centre, lands on ink.
    int total = 0, matched = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // A strict threshold (160) picks solid upright ink, and a looser one (32) with a 3 × 3
            // search on the turned image allows for resampling.
            if (!Inked(a, frame, x, y, 160)) continue;
            ++total;
            // On screen, with y pointing down, a quarter turn counter-clockwise maps (x, y) to (cx
            // + (y − cy), cy − (x − cx)); the 0.5 offsets use pixel centres.
            const double tx = cx + (y + 0.5 - cy), ty = cy - (x + 0.5 - cx);
            const int px = static_cast<int>(std::floor(tx)), py = static_cast<int>(std::floor(ty));
            bool hit = false;
            for (int dy = -1; dy <= 1 && !hit; ++dy)
                for (int dx = -1; dx <= 1 && !hit; ++dx)
                    hit = b.valid(px + dx, py + dy) && Inked(b, frame, px + dx, py + dy, 32);
            matched += hit;
        }
    }
    // Guards against the match rate passing trivially on an almost empty image.
    ASSERT_GT(total, 500);
    EXPECT_GT(matched, total * 97 / 100);

    // Bounds: the box of the turned corners, a quarter turn of the block's
    // box about the same centre.
    const auto& tb = turned->State;
    // A quarter turn swaps the box's width and height and keeps its centre.
    EXPECT_NEAR(tb.BoundsRight - tb.BoundsLeft, st.TextHeight, 1);
    EXPECT_NEAR(tb.BoundsBottom - tb.BoundsTop, st.TextWidth, 1);
    EXPECT_NEAR((tb.BoundsLeft + tb.BoundsRight) / 2.0, cx, 1);
    EXPECT_NEAR((tb.BoundsTop + tb.BoundsBottom) / 2.0, cy, 1);
}

TEST(GeneralPlacement, AngleBeyondATurnDrawsAsItsRemainder) {
    auto render = [](int64_t angle, TMyTEXT_LAYER& state) {
        auto l = MakeLayer({"Turn", "me"});
        l->State.PosX = 20;
        l->State.PosY = 40;
        l->State.Angle = angle;
        const QImage out = Rendered(*l, Uniform(480, 360, kPaper));
        // The state is copied out before the layer is destroyed at the end of the lambda.
        state = l->State;
        return out;
    };
    TMyTEXT_LAYER at400, at40;
    // 400 degrees is one full turn plus 40, so pixels and bounds must match the 40-degree render
    // exactly.
    EXPECT_EQ(render(400, at400), render(40, at40));
    EXPECT_EQ(at400.BoundsLeft, at40.BoundsLeft);
    EXPECT_EQ(at400.BoundsTop, at40.BoundsTop);
    EXPECT_EQ(at400.BoundsRight, at40.BoundsRight);
    EXPECT_EQ(at400.BoundsBottom, at40.BoundsBottom);
}

TEST(GeneralPlacement, EmptyFirstLineKeepsTheHeightOfASpace) {
    auto layer = MakeLayer({"", "H"});
    layer->State.PosX = 10;
    layer->State.PosY = 20;
    layer->State.LineSpacing = 10;
    const QImage frame = Uniform(640, 480, kPaper);
    const QImage out = Rendered(*layer, frame);
    // An empty first line is measured as a blank, which takes the full 48-pixel cell rather than
    // zero.
    EXPECT_EQ(layer->State.LineHeight, 48);  // a blank measures over the 48-pixel cell
    EXPECT_EQ(layer->State.TextHeight, 2 * 48 + 10);
    // PosY 20% of 480 gives the first baseline at 96; the second is 96 + 48 + 10 = 154, so the
    // only ink ends on row 153.
    EXPECT_EQ(InkBox(out, frame).bottom(), 96 + 48 + 10 - 1);  // second baseline
}

TEST(GeneralPlacement, StrokeWithoutFillShowsOnlyTheOutlines) {
    for (bool filled : {false, true}) {
        auto layer = MakeLayer({"I"}, 200);
        layer->State.PosX = 10;
        layer->State.PosY = 70;
        layer->State.TextColor = MakeColor(255, 0, 0);
        layer->State.StrokeEnabled = 1;
        layer->State.StrokeWidth = 3;
        layer->State.StrokeFilled = filled;
        layer->State.StrokeFillColor = MakeColor(0, 0, 255);
        const QImage frame = Uniform(400, 300, kPaper);
        const QImage out = Rendered(*layer, frame);
        const QRectF stem = GlyphBox(*layer, "I", 40, 210);
        const QPoint middle = stem.center().toPoint();
        // The stem's middle shows the blue fill only when StrokeFilled is set; otherwise the paper
        // shows through the outline.
        EXPECT_EQ(out.pixel(middle), filled ? qRgb(0, 0, 255) : kPaper);
        const QRgb edge = out.pixel(QPointF(stem.left(), stem.center().y()).toPoint());
        // The outline at the stem's left edge is drawn in the red text colour.
        EXPECT_GT(qRed(edge), 200);
        EXPECT_LT(qGreen(edge), 100);
    }
}

TEST(GeneralPlacement, TextOnTheEllipseRunsClockwiseFromTheLeftWithLettersInside) {
    const QImage frame = Uniform(640, 480, kPaper);
    auto onEllipse = [](const QString& line) {
        auto l = MakeLayer({line}, 40);
        // 50% of 640 × 480 puts the centre at (320, 240); with radius 150 the left end is (170,
        // 240).
        l->State.PosX = l->State.PosY = 50;  // centre (320, 240)
        l->State.CircleEnabled = 1;
        l->State.CircleRadiusX = 150;
        l->State.CircleRadiusY = 100;
        return l;
    };

    // One letter: from the left end (170, 240) upwards, hanging inwards.
    auto one = onEllipse("H");
    const QRect ink = InkBox(Rendered(*one, frame), frame);
    const double advance = one->GlyphFont->Glyphs(U"H")[0]->advance;
    // A glyph's top is negative above the baseline, so its negation is the cap height.
    const double cap = -one->GlyphFont->Glyphs(U"H")[0]->top;
    EXPECT_GE(ink.left(), 169);
    EXPECT_LE(ink.right(), 170 + cap + 3);
    EXPECT_LE(ink.bottom(), 241);
    EXPECT_GE(ink.top(), 240 - advance - 3);
    // The single letter runs upwards from the left end, so most of its ink lies above row 240.
    EXPECT_LT(ink.center().y(), 240 - advance / 4);
    // The bounds are the ellipse's own box: 320 ± 150 across and 240 ± 100 down.
    EXPECT_EQ(one->State.BoundsLeft, 170);
    EXPECT_EQ(one->State.BoundsTop, 140);
    EXPECT_EQ(one->State.BoundsRight, 470);
    EXPECT_EQ(one->State.BoundsBottom, 340);

    auto longer = onEllipse("TEXT ALL AROUND THE ELLIPSE");
    const QImage out = Rendered(*longer, frame);
    int inked = 0;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            if (!Inked(out, frame, x, y)) continue;
            ++inked;
            const double dx = (x + 0.5 - 320) / 150, dy = (y + 0.5 - 240) / 100;
            // Every inked pixel must be inside the ellipse; the 3% slack allows for antialiased
            // edges.
            EXPECT_LE(dx * dx + dy * dy, 1.03) << x << "," << y;
        }
    }
    EXPECT_GT(inked, 1000);
}

TEST(GeneralPlacement, StrokeTakesPrecedenceOverTheEllipse) {
    auto layer = [](bool circle) {
        auto l = MakeLayer({"Outlined", "text"});
        l->State.PosX = 10;
        l->State.PosY = 30;
        l->State.StrokeEnabled = 1;
        l->State.StrokeWidth = 2;
        l->State.CircleEnabled = circle;
        // Bounds are preset so the test can tell whether rendering wrote them.
        l->State.BoundsLeft = -7;
        return l;
    };
    // A noise frame makes any difference in blending show up, not only differences in where ink
    // falls.
    const QImage frame = Noise(480, 360, 3);
    auto both = layer(true), stroke = layer(false);
    EXPECT_EQ(Rendered(*both, frame), Rendered(*stroke, frame));
    EXPECT_EQ(both->State.BoundsLeft, -7);  // bounds are not updated
    // The stroke alone writes bounds as usual: 10% of 480 is 48.
    EXPECT_EQ(stroke->State.BoundsLeft, 48);
}

TEST(GeneralPlacement, DrawingOnlyTheCoveredRegionEqualsDrawingTheWholeFrame) {
    auto layer = MakeLayer({"Region", "copy"}, 56);
    layer->State.PosX = 15;
    layer->State.PosY = 40;
    layer->State.Angle = 30;
    layer->State.ShadowEnabled = 1;
    layer->State.StrokeEnabled = 1;
    layer->State.StrokeWidth = 3;
    layer->State.StrokeFilled = 1;
    layer->State.StrokeFillColor = MakeColor(20, 200, 90);
    layer->State.Opacity = 180;
    const QImage frame = Noise(640, 480, 11);
    const QImage rendered = Rendered(*layer, frame);
    // FrameCopy covers less than half the frame, so the render worked on the covered region only,
    // not the whole frame.
    EXPECT_LT(layer->FrameCopy.width() * layer->FrameCopy.height(), 640 * 480 / 2);

    const text::TextSettings settings{layer->State, layer->Lines, *layer->GlyphFont, frame.size(),
                                      layer->State.LineSpacing};
    const text::GeneralPlan plan = text::PlanGeneral(settings);
    QImage whole = frame.copy();
    // Blending every planned stamp straight into a copy of the whole frame gives the reference
    // result.
    for (const text::Stamp& stamp : plan.stamps)
        text::BlendInk(stamp.coverage, stamp.colours, whole);
    EXPECT_EQ(rendered, whole);
}

namespace {

struct Mode {
    const char* name;
    std::function<void(TMyTEXT_LAYER&)> setup;
    // Passed to Render as its output flag; the vertical scroll mode uses 0, which the scroll tests
    // use for the editor preview with its window border.
    uint8_t forOutput = 1;
};

const Mode kModes[] = {
    {"plain with shadow", [](TMyTEXT_LAYER& s) { s.ShadowEnabled = 1; }},
    {"turned and centred",
     [](TMyTEXT_LAYER& s) {
         s.Angle = 30;
         s.AlignLeft = 0;
         s.AlignCenter = 1;
     }},
    {"outlined",
     [](TMyTEXT_LAYER& s) {
         s.StrokeEnabled = s.StrokeFilled = s.ShadowEnabled = 1;
         s.StrokeWidth = 2;
     }},
    {"ellipse",
     [](TMyTEXT_LAYER& s) {
         s.CircleEnabled = s.ShadowEnabled = 1;
         s.Angle = 20;
     }},
    {"vertical scroll",
     [](TMyTEXT_LAYER& s) {
         // Loop and both fades on, scrolling upwards one pixel every 10 time units, so this mode
         // exercises the mask and the wrap-around.
         s.ScrollEnabled = s.ScrollLoop = s.ScrollFadeIn = s.ScrollFadeOut = 1;
         s.ScrollDirection = 1;
         s.ScrollInterval = 10;
     },
     0},
    {"horizontal outlined scroll",
     [](TMyTEXT_LAYER& s) {
         s.ScrollEnabled = s.ScrollLoop = s.StrokeEnabled = s.ShadowEnabled = 1;
         s.ScrollInterval = 7;
     }},
    {"turned tiles",
     [](TMyTEXT_LAYER& s) {
         s.TileMode = 1;
         s.Angle = 30;
         s.TileSpacing = 12;
     }},
    {"flat outlined tiles",
     [](TMyTEXT_LAYER& s) {
         s.TileMode = 1;
         s.StrokeEnabled = s.StrokeFilled = s.ShadowEnabled = 1;
     }},
};

}  // namespace

TEST(TextLayerReuse, ReusingTheLayoutChangesNothing) {
    // Keys move, fade and turn the layer until 2 s; after that nothing
    // changes but the time (and with it the scrolled text).
    const int64_t times[] = {0, 1000000, 1000000, 2000000, 2500000, 2500000, 3000000, 1000000};
    for (const Mode& mode : kModes) {
        auto reused = MakeLayer({"Tessaly", "text Ag"}, 30);
        reused->State.TextColor = MakeColor(250, 220, 30);
        mode.setup(reused->State);
        reused->State.PosX = 10;
        reused->State.PosY = 30;
        reused->AddKeyframe();
        reused->State.Time = 2000000;
        reused->State.PosX = 25;
        reused->State.Opacity = 180;
        // Angle changes between the keys, so the turned modes also change their turn over time.
        reused->State.Angle += 10;
        reused->AddKeyframe();
        auto fresh =
            std::unique_ptr<TTextLayer>(static_cast<TTextLayer*>(reused->Clone().release()));
        fresh->ReuseRenders = false;
        for (size_t i = 0; i < std::size(times); ++i) {
            const QImage frame = Noise(320, 240, static_cast<uint32_t>(i));
            EXPECT_EQ(Rendered(*reused, frame, times[i], mode.forOutput),
                      Rendered(*fresh, frame, times[i], mode.forOutput))
                << mode.name << " at " << times[i];
            // The state written back by rendering must match as well, not only the pixels.
            EXPECT_EQ(reused->State, fresh->State) << mode.name;
        }
    }
}

TEST(TextLayerReuse, EditsBetweenRendersAreSeen) {
    const std::pair<const char*, std::function<void(TTextLayer&)>> edits[] = {
        {"lines", [](TTextLayer& l) { l.Lines[1] = "changed"; }},
        {"font size", [](TTextLayer& l) { l.State.FontSize = 26; }},
        {"colour", [](TTextLayer& l) { l.State.TextColor = MakeColor(10, 200, 250); }},
        {"shadow", [](TTextLayer& l) { l.State.ShadowDistance = -4; }},
        {"spacing", [](TTextLayer& l) { l.State.CharSpacing = 6; }},
    };
    for (const Mode& mode : kModes) {
        for (const auto& [name, edit] : edits) {
            auto layer = MakeLayer({"Tessaly", "text Ag"}, 30);
            mode.setup(layer->State);
            // The shadow is forced on so that the shadow-distance edit has a visible effect in
            // every mode.
            layer->State.ShadowEnabled = 1;
            layer->State.PosX = 10;
            layer->State.PosY = 30;
            const QImage frame = Noise(320, 240, 9);
            // The first render lets the layer keep its layout before the edit is applied.
            Rendered(*layer, frame, 1000000, mode.forOutput);
            edit(*layer);
            auto fresh = layer->Clone();
            QImage expected = frame.copy();
            fresh->Render(expected, mode.forOutput, 1000000);
            EXPECT_EQ(Rendered(*layer, frame, 1000000, mode.forOutput), expected)
                << mode.name << ", " << name;
        }
        // A frame of another size.
        auto layer = MakeLayer({"Tessaly", "text Ag"}, 30);
        mode.setup(layer->State);
        // Rendering first at 320 × 240 and then at 400 × 300 checks that a kept layout does not
        // assume the earlier frame size.
        Rendered(*layer, Noise(320, 240, 9), 0, mode.forOutput);
        const QImage larger = Noise(400, 300, 10);
        auto fresh = layer->Clone();
        QImage expected = larger.copy();
        fresh->Render(expected, mode.forOutput, 0);
        EXPECT_EQ(Rendered(*layer, larger, 0, mode.forOutput), expected) << mode.name;
    }
}

TEST(TextLayerReuse, AClonesRenderOnAWorkerThreadEqualsTheLiveLayers) {
    for (const Mode& mode : kModes) {
        auto live = MakeLayer({"Live and", "cloned"}, 36);
        mode.setup(live->State);
        live->State.PosX = 20;
        live->State.PosY = 30;
        auto clone = std::unique_ptr<TLayer>(live->Clone());
        const QImage frame = Noise(320, 240, 5);
        QImage onWorker = frame.copy(), onMain = frame.copy();
        std::thread worker([&] {
            for (int64_t t = 0; t < 3000000; t += 500000) {
                // Each pass starts from a fresh copy, so only the final time, 2.5 s, is compared;
                // the worker and main thread render at the same time.
                onWorker = frame.copy();
                clone->Render(onWorker, mode.forOutput, t);
            }
        });
        for (int64_t t = 0; t < 3000000; t += 500000) {
            onMain = frame.copy();
            live->Render(onMain, mode.forOutput, t);
        }
        worker.join();
        EXPECT_EQ(onWorker, onMain) << mode.name;
    }
}
