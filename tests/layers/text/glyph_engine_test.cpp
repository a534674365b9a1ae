#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

#include "layers/text/GlyphEngine.h"
#include "layers/text/GlyphFace.h"
#include "text_test_support.h"

using namespace text;

namespace {

std::shared_ptr<const GlyphFace> Face(const char* name, int size = 48, bool bold = false) {
    return AcquireGlyphFace({name, bold, false, size});
}

std::vector<Glyph> Copies(const GlyphFace& face, const std::u32string& characters) {
    std::vector<Glyph> out;
    for (const Glyph* g : face.Glyphs(characters)) out.push_back(*g);
    return out;
}

}  // namespace

TEST(GlyphFace, NamesResolveThroughFontconfigAndUnknownOnesFallBackToArial) {
    const auto arial = Face("Arial");
    EXPECT_EQ(arial->Family(), "Liberation Sans");  // fontconfig's metric twin
    EXPECT_EQ(Face("Times New Roman")->Family(), "Liberation Serif");
    EXPECT_EQ(Face("DejaVu Sans")->Family(), "DejaVu Sans");

    const auto missing = Face("No Such Face At All");
    EXPECT_EQ(missing->Family(), arial->Family());
    const std::u32string sample = U"Ag!";
    EXPECT_EQ(Copies(*missing, sample), Copies(*arial, sample));
    EXPECT_NE(Copies(*Face("DejaVu Sans"), sample), Copies(*arial, sample));
}

TEST(GlyphFace, SizeIsTheCellHeightAndStylesPickTheirFaces) {
    const auto face = Face("Arial", 48);
    EXPECT_NEAR(face->Ascent() + face->Descent(), 48.0, 1e-9);
    // Liberation Sans: 'A' advances 1366 of 2048 design units, the cell is
    // 1854 + 434.
    const Glyph* a = face->Glyphs(U"A")[0];
    EXPECT_NEAR(a->advance, 1366.0 * 48 / 2288, 1e-6);
    EXPECT_NE(Copies(*Face("Arial", 48, true), U"A"), Copies(*face, U"A"));
}

TEST(GlyphFace, CachedOutlinesEqualFreshlyLoadedOnesOnAnyThread) {
    const FaceKey key{"Arial", false, true, 33};
    const std::u32string text = U"Hello Wörld ĀǅЖ€";
    const auto cached = AcquireGlyphFace(key);
    EXPECT_EQ(AcquireGlyphFace(key), cached);
    const std::vector<Glyph> expected = Copies(GlyphFace(key), text);
    EXPECT_EQ(Copies(*cached, text), expected);

    // A conversion loads glyphs on its worker thread; the outlines are the
    // same, and outlive the thread.
    const FaceKey other{"Arial", false, true, 34};
    std::vector<Glyph> onWorker;
    std::thread worker([&] { onWorker = Copies(*AcquireGlyphFace(other), text); });
    worker.join();
    EXPECT_EQ(Copies(*AcquireGlyphFace(other), text), onWorker);
    EXPECT_EQ(Copies(GlyphFace(other), text), onWorker);
}

TEST(GlyphEngine, AngleIsNormalisedScaleAndSpacingClamped) {
    const auto face = Face("Arial");
    GlyphEngine engine(*face);
    const std::pair<int64_t, int> angles[] = {{400, 40},  {-400, -40},  {190, -170}, {-190, 170},
                                              {180, 180}, {-180, -180}, {720, 0},    {540, 180},
                                              {-7, -7},   {0, 0}};
    for (auto [in, out] : angles) {
        engine.SetAngle(in);
        EXPECT_EQ(engine.Angle(), out) << in;
    }
    engine.SetAngle(0);

    auto width = [&](double spacing, double scaleX) {
        engine.SetSpacing(spacing);
        engine.SetScale(scaleX, 1);
        return engine.Layout("HHHH", 0, 0).box.width();
    };
    EXPECT_DOUBLE_EQ(width(50, 1), width(20, 1));
    EXPECT_DOUBLE_EQ(width(-50, 1), width(-5, 1));
    EXPECT_DOUBLE_EQ(width(0, 1000), width(0, 200));
    EXPECT_DOUBLE_EQ(width(0, 0), width(0, 0.001));
    // Spacing is added to each advance before scaling.
    EXPECT_NEAR(width(10, 2) - width(0, 2), 3 * 10 * 2, 1e-6);
}

TEST(GlyphEngine, MeasuresTheOutlineBoxWithTheTrailingSpaceRule) {
    const auto face = Face("Arial");
    GlyphEngine engine(*face);
    const Glyph* h = face->Glyphs(U"H")[0];
    const Glyph* space = face->Glyphs(U" ")[0];
    const TextRun plain = engine.Layout("H", 0, 0);
    ASSERT_TRUE(plain.hasBox);

    // A leading space only moves the pen; a trailing one extends the box to
    // the final pen position.
    EXPECT_EQ(engine.MeasureWidth(" H"), engine.MeasureWidth("H"));
    EXPECT_EQ(engine.MeasureWidth("H "),
              RoundToInt(h->advance + space->advance - plain.box.left()));
    EXPECT_EQ(engine.MeasureHeight("H"), RoundToInt(plain.box.height()));
    EXPECT_EQ(engine.MeasureHeight("H"),
              RoundToInt(-h->top));  // cap height, sitting on the baseline

    // Blanks measure over the cell, so an empty first line keeps its height.
    EXPECT_EQ(engine.MeasureHeight(" "), 48);
    EXPECT_EQ(engine.MeasureWidth(" "), RoundToInt(space->advance));
    EXPECT_EQ(engine.MeasureHeight(""), 0);
    EXPECT_EQ(engine.MeasureWidth(""), 0);
}

TEST(GlyphEngine, LayoutStopsAtACharacterTheFaceCannotDraw) {
    const auto face = Face("Arial");
    GlyphEngine engine(*face);
    const TextRun stopped = engine.Layout(QString::fromUtf8("AB\xF0\x9F\x98\x80"
                                                            "CD"),
                                          5, 7);
    const TextRun prefix = engine.Layout("AB", 5, 7);
    EXPECT_EQ(stopped.box, prefix.box);
    EXPECT_EQ(stopped.outlines, prefix.outlines);
    EXPECT_FALSE(engine
                     .Layout(QString::fromUtf8("\xF0\x9F\x98\x80"
                                               "CD"),
                             0, 0)
                     .hasBox);
}

TEST(GlyphEngine, PositiveAngleTurnsTheLineCounterClockwiseAboutItsStart) {
    const auto face = Face("Arial");
    GlyphEngine engine(*face);
    const QRectF upright = engine.Layout("Hello", 100, 200).box;
    engine.SetAngle(90);
    const QRectF turned = engine.Layout("Hello", 100, 200).box;
    // Reading from bottom to top: (x, y) -> (100 + (y - 200), 200 - (x - 100)),
    // up to the turns' seven-place pi.
    EXPECT_NEAR(turned.left(), 100 + (upright.top() - 200), 1e-4);
    EXPECT_NEAR(turned.right(), 100 + (upright.bottom() - 200), 1e-4);
    EXPECT_NEAR(turned.top(), 200 - (upright.right() - 100), 1e-4);
    EXPECT_NEAR(turned.bottom(), 200 - (upright.left() - 100), 1e-4);
}

TEST(GlyphEngine, TextOnAPathHangsBelowItAndSpreadsToItsLength) {
    const auto face = Face("Arial");
    GlyphEngine engine(*face);
    const Glyph* h = face->Glyphs(U"H")[0];
    const double cap = -h->top;

    // Travelling right: tops on the path, letters below, first at the start,
    // last ending at the end.
    const QPolygonF right({QPointF(50, 100), QPointF(450, 100)});
    const QRectF box = engine.LayoutOnPath(right, "HHH").Bounds();
    EXPECT_NEAR(box.top(), 100, 1e-3);
    EXPECT_NEAR(box.bottom(), 100 + cap, 1e-3);
    const double inset = engine.Layout("H", 0, 0).box.left();
    EXPECT_NEAR(box.left(), 50 + inset, 1e-3);
    EXPECT_NEAR(box.right(), 450 - (h->advance - engine.Layout("H", 0, 0).box.right()), 1e-3);

    // Travelling left the letters are on the other side, upside down.
    const QPolygonF left({QPointF(450, 100), QPointF(50, 100)});
    const QRectF flipped = engine.LayoutOnPath(left, "HHH").Bounds();
    EXPECT_NEAR(flipped.bottom(), 100, 1e-3);
    EXPECT_NEAR(flipped.top(), 100 - cap, 1e-3);

    // One character is centred half its advance from the start.
    const QRectF one = engine.LayoutOnPath(right, "H").Bounds();
    EXPECT_NEAR(one.center().x(), 50 + h->advance / 2, 0.5);
}

TEST(EllipseArc, RunsClockwiseFromTheStartRay) {
    // Start 180, end -179: from the left end up over the top, round to just
    // below the left end.
    const QPolygonF arc = EllipseArc(300, 200, 150, 100, 180, -179);
    ASSERT_GT(arc.size(), 8);
    EXPECT_NEAR(arc.first().x(), 150, 1e-9);
    EXPECT_NEAR(arc.first().y(), 200, 1e-9);
    EXPECT_LT(arc[1].y(), 200);  // upwards first
    const double phi = -179 * std::numbers::pi / 180;
    const double t = std::atan2(150 * std::sin(phi), 100 * std::cos(phi));
    EXPECT_NEAR(arc.last().x(), 300 + 150 * std::cos(t), 1e-9);
    EXPECT_NEAR(arc.last().y(), 200 - 100 * std::sin(t), 1e-9);
    for (const QPointF& p : arc) {
        const double dx = (p.x() - 300) / 150, dy = (p.y() - 200) / 100;
        EXPECT_NEAR(dx * dx + dy * dy, 1.0, 2e-3);
    }

    const QPolygonF whole = EllipseArc(0, 0, 50, 50, 90, 90);
    EXPECT_NEAR(whole.first().x(), whole.last().x(), 1e-9);
    EXPECT_NEAR(whole.first().y(), whole.last().y(), 1e-9);
    EXPECT_GT(whole[1].x(), 0);  // clockwise from the top goes right

    EXPECT_TRUE(EllipseArc(0, 0, 0, 50, 0, 90).isEmpty());
}
