#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "layers/pixel/PixelOps.h"
#include "layers/text/GlyphEngine.h"
#include "layers/text/TextPlacement.h"
#include "text_test_support.h"

namespace {

constexpr QRgb kPaper = 0xffffffff;

// Ink of one colour: pixels close to it.
QRect BoxOfColour(const QImage& image, QRgb colour) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 40 &&
                std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                std::abs(qBlue(p) - qBlue(colour)) < 40)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

std::unique_ptr<TTextLayer> ScrollingLayer(QStringList lines, bool vertical) {
    auto layer = MakeLayer(std::move(lines), 30);
    layer->State.ScrollEnabled = 1;
    layer->State.ScrollDirection = vertical ? 1 : 0;
    layer->State.ScrollInterval = 50;
    return layer;
}

// The scroll plan of a layer as its render would make it.
text::GeneralPlan PlanOf(const TTextLayer& layer, QSize frame) {
    const auto face = text::AcquireGlyphFace({"Arial", false, false, layer.State.FontSize});
    return text::PlanGeneral({layer.State, layer.Lines, *face, frame, layer.State.LineSpacing});
}

}  // namespace

TEST(ScrollWindow, TextMovesOnePixelPerIntervalFromTheFirstKey) {
    auto keyed = ScrollingLayer({"HHH", "HH"}, true);
    keyed->State.ScrollLength = 400;
    keyed->State.PosX = keyed->State.PosY = 10;
    keyed->State.Time = 1000000;
    keyed->AddKeyframe();
    const QImage frame = Uniform(640, 600, kPaper);
    // Ten and twelve seconds after the key: 200 and 240 pixels up.
    const QImage at11 = Rendered(*keyed, frame, 11000000);
    const QImage at13 = Rendered(*keyed, frame, 13000000);
    const QRect before = InkBox(at11, frame), after = InkBox(at13, frame);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(after, before.translated(0, -40));

    // Without keys the time counts from the start of the video.
    auto unkeyed = ScrollingLayer({"HHH", "HH"}, true);
    unkeyed->State.ScrollLength = 400;
    unkeyed->State.PosX = unkeyed->State.PosY = 10;
    EXPECT_EQ(Rendered(*unkeyed, frame, 12000000), at13);
}

TEST(ScrollWindow, LoopedCopiesFollowOneBlockWidthApart) {
    auto layer = ScrollingLayer({"Loop"}, false);
    layer->State.ScrollLength = 600;
    layer->State.ScrollLoop = 1;
    layer->State.PosX = 2;
    layer->State.PosY = 30;
    const QImage frame = Uniform(800, 300, kPaper);
    const QImage out = Rendered(*layer, frame, 15000000);  // 300 pixels along
    const int w = layer->State.TextWidth;
    const int left = layer->State.BoundsLeft, right = layer->State.BoundsRight;
    const int firstCopy = left + (right - left) - 300;
    ASSERT_GT(w, 20);
    // From the second copy on, each copy also has its predecessor's tail
    // (the ink reaches past the advance by the side bearing) before it.
    int compared = 0;
    for (int y = layer->State.BoundsTop - 5; y < layer->State.BoundsBottom - 5; ++y) {
        for (int x = firstCopy + w; x + w < right; ++x) {
            ASSERT_EQ(out.pixel(x, y), out.pixel(x + w, y)) << x << "," << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 3 * w);
    EXPECT_TRUE(InkBox(out, frame).left() >= firstCopy);  // nothing before the first copy
}

TEST(ScrollWindow, FadesLowerTheMaskOverAQuarterOfTheWindow) {
    // Horizontal, 190 + 10 = 200 pixels wide: the last 50 columns fade in.
    auto across = ScrollingLayer({"Fade"}, false);
    across->State.ScrollLength = 190;
    across->State.ScrollFadeIn = 1;
    const text::GeneralPlan plan = PlanOf(*across, QSize(640, 480));
    ASSERT_TRUE(plan.scroll);
    ASSERT_EQ(plan.scroll->width, 200);
    // The editor's border puts full coverage along the mask's first row.
    const WorkBitmap mask = text::DrawScrollWindow(*plan.scroll, 0, 0).mask;
    auto row0 = [&](int column) { return mask.Row(0)[3 * column]; };
    EXPECT_EQ(row0(10), 255);
    EXPECT_EQ(row0(148), 255);  // column 149
    EXPECT_EQ(row0(149), 250);  // column 150: 5.1
    EXPECT_EQ(row0(150), 245);  // 10.2
    EXPECT_EQ(row0(159), 199);  // 56.1
    EXPECT_EQ(row0(198), 0);
    EXPECT_EQ(row0(199), 0);
    for (int c = 149; c < 198; ++c) EXPECT_GT(row0(c), row0(c + 1)) << c;

    // Vertical: the top quarter fades out, from nothing at row 1.
    auto up = ScrollingLayer({"Fade"}, true);
    up->State.ScrollFadeOut = 1;
    const text::GeneralPlan vertical = PlanOf(*up, QSize(640, 480));
    const WorkBitmap upMask = text::DrawScrollWindow(*vertical.scroll, 0, 0).mask;
    const int fade = static_cast<int>(RoundToInt(0.25 * upMask.Height()));
    auto column0 = [&](int row) { return upMask.Row(row)[0]; };
    EXPECT_EQ(column0(0), 0);
    for (int r = 1; r < fade - 1; ++r) EXPECT_GT(column0(r), column0(r - 1)) << r;
    EXPECT_LT(column0(fade - 2), 255);
    EXPECT_EQ(column0(fade - 1), 255);  // row `fade` is not lowered
    EXPECT_EQ(column0(upMask.Height() - 2), 255);
}

TEST(ScrollWindow, BorderShowsOnlyInTheEditorPreview) {
    auto layer = ScrollingLayer({"Not yet in"}, false);
    layer->State.PosX = 10;
    layer->State.PosY = 30;
    const QImage frame = Uniform(640, 480, qRgb(128, 128, 128));
    // At the first moment the text waits just right of the window.
    EXPECT_EQ(Rendered(*layer, frame, 0, 1), frame);
    const QImage editor = Rendered(*layer, frame, 0, 0);
    const QRect window(QPoint(layer->State.BoundsLeft, layer->State.BoundsTop - 5),
                       QPoint(layer->State.BoundsRight - 1, layer->State.BoundsBottom - 6));
    int changed = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (editor.pixel(x, y) == frame.pixel(x, y)) continue;
            ++changed;
            const bool edge = x == window.left() || x == window.right() || y == window.top() ||
                              y == window.bottom();
            EXPECT_TRUE(edge && window.contains(x, y)) << x << "," << y;
        }
    }
    EXPECT_GT(changed, window.width());
}

TEST(ScrollWindow, ShadowToTheLeftMovesTheTextRightInsideTheWindow) {
    auto render = [](bool shadow, QImage& out) {
        auto layer = ScrollingLayer({"Shade"}, true);
        layer->State.TextColor = MakeColor(255, 0, 0);
        layer->State.ShadowEnabled = shadow;
        layer->State.ShadowColor = MakeColor(0, 0, 255);
        layer->State.ShadowDistance = -3;
        layer->State.PosX = layer->State.PosY = 20;
        out = Rendered(*layer, Uniform(640, 480, kPaper), 5000000);
        return layer->State.BoundsLeft;
    };
    QImage plain, shaded;
    const int windowLeft = render(false, plain);
    EXPECT_EQ(render(true, shaded), windowLeft);
    const QRect text = BoxOfColour(plain, qRgb(255, 0, 0));
    ASSERT_FALSE(text.isEmpty());
    // The window grows by the shadow's reach both ways; the text keeps its
    // place under the window's top and moves right.
    EXPECT_EQ(BoxOfColour(shaded, qRgb(255, 0, 0)), text.translated(3, 3));
    // Half coverage: blue blended halfway over white.
    const QRect shadow = BoxOfColour(shaded, qRgb(127, 127, 255));
    EXPECT_EQ(shadow.left(), text.left());
    EXPECT_GT(shadow.left(), windowLeft);
}

TEST(ScrollWindow, TextOnAnEllipseIsDrawnAsWithoutScrolling) {
    auto layer = [](bool scroll) {
        auto l = MakeLayer({"Round", "and round"}, 30);
        l->State.PosX = l->State.PosY = 50;
        l->State.CircleEnabled = l->State.ShadowEnabled = 1;
        l->State.ScrollEnabled = scroll;
        return l;
    };
    auto scrolled = layer(true), still = layer(false);
    const QImage frame = Noise(480, 360, 2);
    EXPECT_EQ(Rendered(*scrolled, frame, 4000000, 0), Rendered(*still, frame, 4000000, 0));
    EXPECT_EQ(scrolled->State.BoundsLeft, still->State.BoundsLeft);
    EXPECT_EQ(scrolled->State.BoundsTop, still->State.BoundsTop);
    EXPECT_EQ(scrolled->State.BoundsRight, still->State.BoundsRight);
    EXPECT_EQ(scrolled->State.BoundsBottom, still->State.BoundsBottom);
    EXPECT_NE(Rendered(*scrolled, frame, 4000000, 0), frame);
}

namespace {

// A line of glyph-like contours (a bar, a star with sharp points, a
// polygonal ring) with its baseline start at (0, 0).
text::Outline LineOutline() {
    text::Outline o;
    o.points = {{1.5, -21}, {7.25, -21}, {7.25, 0}, {1.5, 0}};
    o.CloseContour();
    for (int k = 0; k < 10; ++k) {
        const double r = k % 2 ? 4 : 11, a = k * std::numbers::pi / 5;
        o.points.push_back({20 + r * std::sin(a), -10 - r * std::cos(a)});
    }
    o.CloseContour();
    for (int k = 0; k < 24; ++k) {
        const double a = k * std::numbers::pi / 12;
        o.points.push_back({41.3 + 7.7 * std::cos(a), -8.6 + 9.4 * std::sin(a)});
    }
    o.CloseContour();
    return o;
}

// The window drawn the plain way: each line sampled wherever it reaches,
// its copies blended where `PlaceScrollCopies` puts them.
text::ScrollPicture EveryPixelSampled(const text::ScrollPlan& plan, double displacement) {
    const QRect everywhere(QPoint(-(1 << 29), -(1 << 29)), QPoint(1 << 29, 1 << 29));
    text::ScrollPicture picture{WorkBitmap(plan.width, plan.height),
                                WorkBitmap(plan.width, plan.height), QPoint()};
    for (int y = 0; y < plan.height; ++y)
        for (int x = 0; x < plan.width; ++x) {
            uint8_t* p = picture.colour.Row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(qBlue(plan.background));
            p[1] = static_cast<uint8_t>(qGreen(plan.background));
            p[2] = static_cast<uint8_t>(qRed(plan.background));
        }
    const std::vector<text::ScrollCopies> placed = text::PlaceScrollCopies(plan, displacement);
    for (size_t k = 0; k < placed.size(); ++k) {
        const text::InkCoverage line =
            text::RasteriseShape(plan.lines[k].shape, everywhere, placed[k].at);
        for (const QPoint origin : placed[k].shadows) {
            text::BlendInk(line, *plan.shadowColour, picture.colour, origin);
            text::BlendInk(line, *plan.shadowMask, picture.mask, origin);
        }
        for (const QPoint origin : placed[k].texts) {
            text::BlendInk(line, plan.textColour, picture.colour, origin);
            text::BlendInk(line, plan.textMask, picture.mask, origin);
        }
    }
    return picture;
}

int DifferingBytes(const WorkBitmap& a, const WorkBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int differing = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int i = 0; i < a.Stride(); ++i) differing += a.Row(y)[i] != b.Row(y)[i];
    return differing;
}

}  // namespace

TEST(ScrollWindow, ThickPensDrawAsSamplingTheWholeLine) {
    // Only what the copies put into the window is sampled; the pixels are
    // those of the line sampled wherever its pen reaches. Copies half in
    // the window, looped copies entering from the other side, shadows on
    // either side, pens from hairline to far wider than the window.
    struct Case {
        const char* name;
        bool vertical, loop;
        int shadow;  // 0: no shadow
        std::vector<double> displacements;
    };
    const Case cases[] = {
        {"across, looped", false, true, 3, {30, 0, 130.25, 1000.5}},
        {"across, once", false, false, -5, {20, 75.5, 400}},
        {"upwards, looped", true, true, 4, {30, 95.75, 333}},
    };
    const QRgb textFill = qRgba(200, 40, 30, 255), pen = qRgba(20, 60, 220, 200);
    for (const Case& c : cases) {
        text::ScrollPlan plan;
        plan.vertical = c.vertical;
        plan.width = c.vertical ? 70 : 96;
        plan.height = c.vertical ? 90 : 40;
        plan.startX = c.vertical ? 5 : plan.width;
        plan.startY = c.vertical ? plan.height + 30 : 30;
        plan.blockWidth = 56;
        plan.lineCount = c.vertical ? 2 : 1;
        plan.lineStep = 27;
        plan.lineSpacing = 3;
        plan.shadowDistance = c.shadow;
        plan.outlined = true;
        plan.loop = c.loop;
        plan.background = qRgb(250, 240, 10);
        plan.textColour = {textFill, pen};
        plan.textMask = {qRgb(255, 255, 255), qRgb(255, 255, 255)};
        if (c.shadow != 0) {
            plan.shadowColour = text::InkColours{qRgba(90, 90, 90, 128), qRgba(90, 90, 90, 255)};
            plan.shadowMask = text::InkColours{qRgb(128, 128, 128), qRgb(128, 128, 128)};
        }
        for (int width : {1, 24, 300, 1200}) {
            plan.lines.clear();
            for (int k = 0; k < plan.lineCount; ++k)
                plan.lines.push_back({text::MakeShape(LineOutline(), width,
                                                      {plan.textColour, plan.shadowColour.value_or(
                                                                            text::InkColours())}),
                                      0});
            for (double displacement : c.displacements) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", pen " << width << ", at " << displacement);
                const text::ScrollPicture drawn = text::DrawScrollWindow(plan, displacement, 1);
                const text::ScrollPicture expected = EveryPixelSampled(plan, displacement);
                EXPECT_EQ(DifferingBytes(drawn.colour, expected.colour), 0);
                EXPECT_EQ(DifferingBytes(drawn.mask, expected.mask), 0);
            }
            // Some copy is in the window at the first displacement, and the
            // widest pen covers all of it.
            const text::ScrollPicture first = text::DrawScrollWindow(plan, c.displacements[0], 1);
            int inked = 0;
            for (int y = 0; y < first.mask.Height(); ++y)
                for (int x = 0; x < first.mask.Width(); ++x) inked += first.mask.Row(y)[3 * x] != 0;
            EXPECT_GT(inked, 0);
            if (width == 1200) {
                EXPECT_EQ(inked, plan.width * plan.height);
            }
        }
    }
}

TEST(ScrollWindow, APartIsDrawnAsInTheWholeWindow) {
    // Only the part on the frame is drawn; border, fades, shadow and loop
    // copies there are those of the whole window.
    for (bool vertical : {false, true}) {
        auto layer = ScrollingLayer({"Part of", "it"}, vertical);
        layer->State.ScrollLength = 300;
        layer->State.ScrollLoop = layer->State.ScrollFadeIn = layer->State.ScrollFadeOut = 1;
        layer->State.ShadowEnabled = 1;
        layer->State.ShadowDistance = 4;
        layer->State.StrokeEnabled = 1;
        layer->State.StrokeWidth = 9;
        layer->State.PosX = layer->State.PosY = 10;
        const text::ScrollPlan plan = *PlanOf(*layer, QSize(640, 480)).scroll;
        const text::ScrollPicture whole = text::DrawScrollWindow(plan, 77.5, 0);
        ASSERT_EQ(whole.colour.Width(), plan.width);
        for (const QRect part : {QRect(0, 0, 9, 5), QRect(3, 2, 40, 30),
                                 QRect(plan.width - 50, plan.height - 20, 80, 60)}) {
            SCOPED_TRACE(testing::Message() << (vertical ? "upwards " : "across ") << part.x());
            const QRect inside = part.intersected(QRect(0, 0, plan.width, plan.height));
            const text::ScrollPicture drawn = text::DrawScrollWindow(plan, 77.5, 0, part);
            ASSERT_EQ(drawn.at, inside.topLeft());
            ASSERT_EQ(drawn.colour.Width(), inside.width());
            ASSERT_EQ(drawn.colour.Height(), inside.height());
            int differing = 0;
            for (int y = 0; y < inside.height(); ++y)
                for (int i = 0; i < 3 * inside.width(); ++i) {
                    const int at = 3 * inside.x() + i;
                    differing += drawn.colour.Row(y)[i] != whole.colour.Row(y + inside.y())[at];
                    differing += drawn.mask.Row(y)[i] != whole.mask.Row(y + inside.y())[at];
                }
            EXPECT_EQ(differing, 0);
        }
        EXPECT_TRUE(text::DrawScrollWindow(plan, 77.5, 0, QRect(-30, 0, 20, 20)).colour.IsEmpty());
    }
}

TEST(TilePlacement, PlaneOfTwiceTheFrameWidthIsCentredOnTheFrame) {
    auto layer = MakeLayer({"Tile"}, 30);
    layer->State.TileMode = 1;
    layer->State.PosX = 37;  // position plays no part
    layer->State.BoundsLeft = -9;
    const QImage frame = Uniform(640, 360, kPaper);
    const QImage out = Rendered(*layer, frame);
    EXPECT_EQ(layer->State.BoundsLeft, -9);  // tiles do not touch the bounds
    EXPECT_EQ(layer->State.TextWidth, 0);

    text::GlyphEngine engine(*layer->GlyphFont);
    const int s = engine.MeasureHeight("Tile") + layer->State.LineSpacing;
    const int tileWidth = engine.MeasureWidth("Tile") + 6, tileHeight = s + 6;
    // Repeats every tile both ways.
    for (int y = 0; y + tileHeight < out.height(); ++y) {
        for (int x = 0; x + tileWidth < out.width(); ++x) {
            ASSERT_EQ(out.pixel(x, y), out.pixel(x + tileWidth, y)) << x << "," << y;
            ASSERT_EQ(out.pixel(x, y), out.pixel(x, y + tileHeight)) << x << "," << y;
        }
    }
    // The plane's corner is at (320 - 640, 180 - 640): a tile's margin
    // columns and rows (3 pixels) stay clear, its text starts below them.
    int inked = 0;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            if (!Inked(out, frame, x, y, 16)) continue;
            ++inked;
            EXPECT_GE((x + 320) % tileWidth, 3) << x << "," << y;
            EXPECT_GE((y + 460) % tileHeight, 3 + layer->State.LineSpacing - 1) << x << "," << y;
        }
    }
    EXPECT_GT(inked, 1000);
}

TEST(TilePlacement, PositiveAngleTurnsThePlaneClockwise) {
    auto render = [](int64_t angle) {
        auto layer = MakeLayer({"Clockwise", "tiles"}, 30);
        layer->State.TileMode = 1;
        layer->State.TileSpacing = 25;
        layer->State.Angle = angle;
        return Rendered(*layer, Uniform(640, 360, kPaper));
    };
    const QImage flat = render(0), turned = render(30);
    const QImage paper = Uniform(640, 360, kPaper);
    // Share of the turned ink found where the flat plane turned by `sign` x
    // 30 degrees about (320, 180) puts it (sign 1: clockwise on the screen).
    auto agreement = [&](int sign) {
        const double t = sign * 30 * 3.14159265358979 / 180;
        int total = 0, hits = 0;
        for (int y = 40; y < 320; ++y) {
            for (int x = 40; x < 600; ++x) {
                const double vx = x + 0.5 - 320, vy = y + 0.5 - 180;
                const double qx = 320 + vx * std::cos(t) + vy * std::sin(t);
                const double qy = 180 - vx * std::sin(t) + vy * std::cos(t);
                if (!paper.rect().adjusted(1, 1, -1, -1).contains(QPoint(qx, qy))) continue;
                if (!Inked(turned, paper, x, y, 128)) continue;
                ++total;
                bool hit = false;
                for (int dy = -1; dy <= 1 && !hit; ++dy)
                    for (int dx = -1; dx <= 1 && !hit; ++dx)
                        hit = Inked(flat, paper, static_cast<int>(qx) + dx,
                                    static_cast<int>(qy) + dy, 32);
                hits += hit;
            }
        }
        return static_cast<double>(hits) / std::max(total, 1);
    };
    EXPECT_GT(agreement(1), 0.97);
    EXPECT_LT(agreement(-1), 0.8);
}

TEST(TilePlacement, TurnedPlaneIsTheRotatedBlendOfItsPlaneOverTheWholeFrame) {
    // The turned plane is blended straight into the frame; it must give the
    // frame that the rotated blend of the plane onto a 24-bit copy of the
    // whole frame gives, on the first render and with the plane kept.
    struct Case {
        int64_t angle;
        int spacing;
        uint8_t opacity;
    };
    const QImage frame = Noise(160, 90, 3);
    for (const Case& c : {Case{30, 25, 255}, Case{45, 0, 160}, Case{400, 7, 90}}) {
        auto layer = MakeLayer({"Turned", "tiles"}, 20);
        layer->State.TileMode = 1;
        layer->State.TileSpacing = c.spacing;
        layer->State.Angle = c.angle;
        layer->State.Opacity = c.opacity;
        layer->State.ShadowEnabled = 1;
        layer->State.ShadowColor = MakeColor(200, 40, 40);
        const QImage first = Rendered(*layer, frame), kept = Rendered(*layer, frame, 40000);

        const auto face = text::AcquireGlyphFace({"Arial", false, false, 20});
        const text::TilePlane plane = text::BuildTilePlane(
            {layer->State, layer->Lines, *face, frame.size(), layer->State.LineSpacing});
        WorkBitmap whole(frame);
        RotatedMaskedBlend(plane.colour, plane.mask, whole, static_cast<double>(c.angle), c.opacity,
                           80, 45);
        const QImage expected = whole.ToImage();
        EXPECT_EQ(first, expected) << "angle " << c.angle << ", spacing " << c.spacing;
        EXPECT_EQ(kept, expected) << "angle " << c.angle << ", spacing " << c.spacing;
        EXPECT_NE(first, frame);
    }
}
