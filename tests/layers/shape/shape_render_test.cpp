/*
 * Checks TSignLayer::Render by drawing on QImage frames and reading back pixels or the box of
 * changed pixels. The helpers build a layer with a red pen and green fill, then render onto a copy
 * of a blank frame. Comparing that copy against a fresh frame shows whether anything was drawn.
 * The tests cover turning about the centre, fills, curves, arrowheads, mitre limits, opacity, and
 * the in-place and copied drawing paths. They also check how rotation is baked into points with
 * and without keyframes, editor handles, the drawing-mode marker, and drawing through the global
 * thread pool.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <cmath>

#include "layers/SignLayer.h"

namespace {

// Fully opaque ARGB values, matching what QImage::pixel returns for an RGB32 frame, so they can be
// compared directly.
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kGreen = 0xff00ff00;

std::vector<TFixedPoint> Pixels(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<TFixedPoint> points;
    for (auto [x, y] : xy) points.push_back({FloatToFixed(x), FloatToFixed(y)});
    return points;
}

// An RGB32 frame has no alpha of its own, which is the format Render draws on in place.
QImage Frame(int width, int height, QRgb colour = kWhite) {
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

// The red line and green fill let a pixel tell the outline apart from the fill.
std::unique_ptr<TSignLayer> Shape(TShapeKind kind, std::vector<TFixedPoint> points,
                                  int lineWidth = 1) {
    auto layer = std::make_unique<TSignLayer>(kind);
    layer->State.Points = std::move(points);
    layer->State.LineWidth = lineWidth;
    layer->State.LineColor = MakeColor(255, 0, 0);
    layer->State.FillColor = MakeColor(0, 255, 0);
    return layer;
}

// The frame is taken by value, so the caller's blank frame is untouched and can serve as the
// reference. forOutput defaults to 1, the non-editor case, and time defaults to 0.
QImage Rendered(const std::unique_ptr<TSignLayer>& layer, QImage frame, uint8_t forOutput = 1,
                int64_t time = 0) {
    layer->Render(frame, forOutput, time);
    return frame;
}

// The box of the pixels that differ from the blank frame's colour.
QRect Changed(const QImage& frame, QRgb blank = kWhite) {
    // Each differing pixel is united in as a 1 by 1 rect; with no differences the result stays an
    // empty QRect.
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.pixel(x, y) != blank) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

TEST(ShapeRender, RectangleAndEllipseTurnAboutTheirCentre) {
    struct Case {
        TShapeKind kind;
        int64_t angle;
        QRect covered;  // a 1-pixel pen covers half a pixel either side
        int slack;      // an ellipse only touches its box at single points
    };
    // Turned by 90° about (60, 35), the 100 by 50 box becomes 50 by 100, x 35..85 and y -15..85.
    // The frame clips the top to row 0, and the half-pixel pen adds pixel 34 on the left.
    const Case cases[] = {
        {TShapeKind::Rectangle, 0, QRect(QPoint(9, 9), QPoint(110, 60)), 0},
        {TShapeKind::Rectangle, 90, QRect(QPoint(34, 0), QPoint(85, 85)), 0},  // y from -15
        {TShapeKind::Ellipse, 0, QRect(QPoint(9, 9), QPoint(110, 60)), 1},
        {TShapeKind::Ellipse, 90, QRect(QPoint(34, 0), QPoint(85, 85)), 1},
    };
    for (const Case& c : cases) {
        auto layer = Shape(c.kind, Pixels({{10, 10}, {110, 60}}));
        layer->State.Angle = c.angle;
        const QRect box = Changed(Rendered(layer, Frame(200, 200)));
        EXPECT_NEAR(box.left(), c.covered.left(), c.slack) << int(c.kind) << " " << c.angle;
        EXPECT_NEAR(box.right(), c.covered.right(), c.slack) << int(c.kind) << " " << c.angle;
        EXPECT_NEAR(box.top(), c.covered.top(), c.slack) << int(c.kind) << " " << c.angle;
        EXPECT_NEAR(box.bottom(), c.covered.bottom(), c.slack) << int(c.kind) << " " << c.angle;
        // The two stored corners are never turned.
        EXPECT_EQ(layer->State.Points, Pixels({{10, 10}, {110, 60}}));
    }
}

// (70, 50) is the centre of the box, so it stays inside the fill at any angle. (2, 2) is outside
// even a 30° turn.
TEST(ShapeRender, FilledRectangleAndEllipse) {
    for (TShapeKind kind : {TShapeKind::Rectangle, TShapeKind::Ellipse}) {
        auto layer = Shape(kind, Pixels({{20, 20}, {120, 80}}), 3);
        layer->State.Filled = 1;
        layer->State.Angle = 30;
        const QImage frame = Rendered(layer, Frame(160, 120));
        EXPECT_EQ(frame.pixel(70, 50), kGreen);
        EXPECT_EQ(frame.pixel(2, 2), kWhite);
        layer->State.Filled = 0;
        EXPECT_EQ(Rendered(layer, Frame(160, 120)).pixel(70, 50), kWhite);
    }
}

// Two points give no curve, and no arrowhead even with ArrowHead set, so the frame stays blank.
TEST(ShapeRender, CurveNeedsThreePointsAndIsPulledTowardsTheMiddleOne) {
    auto twoPoints = Shape(TShapeKind::Curve, Pixels({{20, 150}, {180, 150}}), 3);
    twoPoints->State.ArrowHead = 1;
    EXPECT_EQ(Rendered(twoPoints, Frame(200, 200)), Frame(200, 200));

    auto curve = Shape(TShapeKind::Curve, Pixels({{20, 150}, {100, 20}, {180, 150}}), 3);
    const QImage frame = Rendered(curve, Frame(200, 200));
    EXPECT_EQ(frame.pixel(20, 150), kRed);
    EXPECT_EQ(frame.pixel(180, 150), kRed);
    // (20 + 2 × 100 + 180) / 4 = 100 and (150 + 2 × 20 + 150) / 4 = 85.
    EXPECT_EQ(frame.pixel(100, 85), kRed);  // (p0 + 2 p1 + p2) / 4
    EXPECT_EQ(frame.pixel(100, 150), kWhite);
    EXPECT_EQ(frame.pixel(100, 20), kWhite);
    const QRect box = Changed(frame);
    EXPECT_GE(box.top(), 83);  // the curve never reaches its middle point
    // The points are mirror images about x = 100, so the left and right pixel columns should add
    // up to about 199.
    EXPECT_NEAR(box.left() + box.right(), 200 - 1, 1);
}

TEST(ShapeRender, ArrowHeadOnOpenLinesOnly) {
    // Tip (200, 100), back direction (-1, 0), size 40: barbs at
    // (188.45, 80) and (188.45, 120); (192.5, 90.5) lies inside the head.
    auto line = Shape(TShapeKind::Line, Pixels({{50, 100}, {200, 100}}), 2);
    line->State.ArrowSize = 40;
    // ArrowSize alone draws no head.
    EXPECT_EQ(Rendered(line, Frame(240, 200)).pixel(192, 90), kWhite);
    line->State.ArrowHead = 1;
    QImage frame = Rendered(line, Frame(240, 200));
    EXPECT_EQ(frame.pixel(192, 90), kRed);
    EXPECT_EQ(frame.pixel(192, 110), kRed);
    // With the 2-pixel pen, the barb ending at y 80 reaches into row 79 and the one at y 120
    // reaches into row 120.
    EXPECT_EQ(Changed(frame).top(), 79);
    EXPECT_EQ(Changed(frame).bottom(), 120);
    // Closing the line removes the head.
    line->State.Closed = 1;
    EXPECT_EQ(Rendered(line, Frame(240, 200)).pixel(192, 90), kWhite);

    auto curve = Shape(TShapeKind::Curve, Pixels({{50, 100}, {125, 100}, {200, 100}}), 2);
    curve->State.ArrowHead = 1;
    curve->State.ArrowSize = 40;
    // A curve through three points in a row matches the straight line's frame pixel for pixel,
    // arrowhead included.
    EXPECT_EQ(Rendered(curve, Frame(240, 200)), frame);
}

TEST(ShapeRender, PenJoinsAreMitredUpToALimitOfTwo) {
    // A corner of interior angle t has a mitre 1 / sin(t / 2) pen widths
    // long: 1.41 at 90 degrees, 1.74 at 70, 2.17 at 55, 2.61 at 45.
    struct Case {
        double degrees;
        bool mitred;
    };
    // The mitre lengths in the comment above put the limit of 2 between 70° and 55°.
    for (const Case& c : {Case{90, true}, Case{70, true}, Case{55, false}, Case{45, false}}) {
        const double t = c.degrees * M_PI / 180;
        const QPointF vertex(100, 100);
        // The incoming segment runs along +x. The next point is placed so that the angle at the
        // vertex, between the directions back to each neighbour, is t.
        const QPointF next = vertex - 80 * QPointF(std::cos(t), std::sin(t));
        auto line = Shape(TShapeKind::Line, {}, 10);
        line->State.Points = {{FloatToFixed(20), FloatToFixed(100)},
                              {FloatToFixed(100), FloatToFixed(100)},
                              {FloatToFixed(next.x()), FloatToFixed(next.y())}};
        const QImage frame = Rendered(line, Frame(200, 200));
        // The negated sum of the unit vectors towards both neighbours bisects the outside of the
        // corner.
        QPointF outward = -(QPointF(-1, 0) + QPointF(-std::cos(t), -std::sin(t)));
        outward /= std::hypot(outward.x(), outward.y());
        // The mitre tip lies 5 / sin(t / 2) from the vertex for the half-width of 5. At 0.6 of
        // that, the probe is about 6.5 pixels out at 55° and 7.8 at 45°, more than the half-width.
        // So it is coloured there only if the mitre is drawn.
        const double tip = 5 / std::sin(t / 2);
        const QPointF probe = vertex + outward * (0.6 * tip);
        const QRgb at = frame.pixel(int(std::floor(probe.x())), int(std::floor(probe.y())));
        EXPECT_EQ(at != kWhite, c.mitred) << c.degrees;
        EXPECT_EQ(frame.pixel(vertex.toPoint()), kRed);
        // Open ends get square caps of half the width.
        EXPECT_EQ(frame.pixel(15, 100), kRed);
        // The line starts at x 20, so a half-width cap reaches pixel 15 but not 14.
        EXPECT_EQ(frame.pixel(14, 100), kWhite);
    }
}

TEST(ShapeRender, ColoursCarryTheOpacity) {
    auto line = Shape(TShapeKind::Line, Pixels({{10, 50}, {90, 50}}), 9);
    line->State.LineColor = MakeColor(0, 0, 255);
    // The blue line covers y 50 fully, so the pixel is pure blue.
    EXPECT_EQ(Rendered(line, Frame(100, 100)).pixel(50, 50), 0xff0000ffu);
    line->State.Opacity = 128;
    // At about half opacity over white, red and green drop to about 127 and blue stays at 255.
    const QRgb half = Rendered(line, Frame(100, 100)).pixel(50, 50);
    EXPECT_NEAR(qRed(half), 127, 1);
    EXPECT_NEAR(qGreen(half), 127, 1);
    EXPECT_EQ(qBlue(half), 255);
    line->State.Opacity = 0;
    // Zero opacity leaves the frame unchanged.
    EXPECT_EQ(Rendered(line, Frame(100, 100)), Frame(100, 100));
}

// Drawing in place on the frame must equal drawing on a premultiplied copy
// that is copied back: a frame of another format takes that path.
TEST(ShapeRender, DrawingInPlaceEqualsDrawingOnACopy) {
    // The 17° turn keeps handles off, as the handle test shows, so rendering the copy with
    // forOutput 0 changes nothing there. DrawingMode still adds its marker on both paths.
    auto layer = Shape(TShapeKind::Ellipse, Pixels({{15, 12}, {170, 95}}), 7);
    layer->State.Filled = 1;
    layer->State.Angle = 17;
    layer->DrawingMode = 1;
    layer->ShowHandles = 1;
    for (int opacity : {255, 200, 77, 1}) {
        layer->State.Opacity = opacity;
        QImage source = Frame(200, 120);
        // A gradient background makes any blending difference show up at some pixel.
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, qRgb(x, y * 2, (x * y) & 255));
        const QImage inPlace = Rendered(layer, source);
        const QImage viaCopy = Rendered(layer, source.convertToFormat(QImage::Format_ARGB32), 0);
        EXPECT_EQ(viaCopy.format(), QImage::Format_ARGB32);
        EXPECT_EQ(viaCopy.convertToFormat(QImage::Format_RGB32), inPlace) << opacity;
        // Drawing in place must leave the RGB32 frame fully opaque everywhere.
        for (int y = 0; y < inPlace.height(); ++y)
            for (int x = 0; x < inPlace.width(); ++x)
                ASSERT_EQ(qAlpha(inPlace.pixel(x, y)), 255) << x << " " << y;
    }
}

// Without keyframes, rendering turns Points about the first point by the angle not yet applied and
// records it in AppliedAngle. A second render turns nothing, and raising the angle to 50 turns by
// only the 20° difference.
TEST(ShapeRender, LinePointsCarryTheirRotationWithoutKeys) {
    const auto drawn = Pixels({{100, 100}, {200, 100}, {150, 40}});
    auto layer = Shape(TShapeKind::Curve, drawn);
    layer->State.Angle = 30;
    Rendered(layer, Frame(300, 300));
    auto expected = drawn;
    RotateAboutFirst(expected, 30);
    EXPECT_EQ(layer->State.Points, expected);
    EXPECT_EQ(layer->State.AppliedAngle, 30);

    Rendered(layer, Frame(300, 300));  // nothing new to apply
    EXPECT_EQ(layer->State.Points, expected);

    layer->State.Angle = 50;  // only the 20 degrees added since
    Rendered(layer, Frame(300, 300));
    RotateAboutFirst(expected, 20);
    EXPECT_EQ(layer->State.Points, expected);
    EXPECT_EQ(layer->State.AppliedAngle, 50);
}

TEST(ShapeRender, KeyedLinesTurnTheInterpolatedPointsEachFrame) {
    const auto drawn = Pixels({{100, 100}, {200, 100}, {150, 40}});
    auto layer = Shape(TShapeKind::Line, drawn);
    // AppliedAngle is set to 7 only to show, at the end, that the keyed path leaves it alone.
    layer->State.AppliedAngle = 7;
    layer->AddKeyframe();
    layer->State.Time = 1000;
    layer->State.Angle = 90;
    layer->AddKeyframe();  // stores the points turned back by 90
    const auto unrotated = layer->Keyframes[1]->Points;
    // Both keys get the same points, so only the angle changes between them.
    layer->Keyframes[0]->Points = unrotated;

    auto expected = unrotated;
    // At time 500, halfway between 0 and 1000, the angle is 45. Rendering twice checks that the
    // points are rebuilt from the keys rather than turned again.
    RotateAboutFirst(expected, 45);  // Angle 0 + round(90 x 0.5)
    for (int pass = 0; pass < 2; ++pass) {
        Rendered(layer, Frame(300, 300), 1, 500);
        EXPECT_EQ(layer->State.Angle, 45);
        EXPECT_EQ(layer->State.Points, expected);  // not turned again
    }
    EXPECT_EQ(layer->State.AppliedAngle, 7);

    // At the last key the picture is the one drawn when the key was taken.
    Rendered(layer, Frame(300, 300), 1, 1000);
    // Turning back by 90 and forward again may be off by a rounding step, hence the tolerance of
    // 1.
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_NEAR(layer->State.Points[i].X, drawn[i].X, 1);
        EXPECT_NEAR(layer->State.Points[i].Y, drawn[i].Y, 1);
    }
    // Nothing before the first key.
    layer->Keyframes[0]->Time = 100;
    EXPECT_EQ(Rendered(layer, Frame(300, 300), 1, 50), Frame(300, 300));
}

TEST(ShapeRender, ClosedFilledLineUnderKeysFillsItsTurnedOutline) {
    const auto drawn = Pixels({{100, 60}, {220, 60}, {220, 180}, {100, 180}});
    auto layer = Shape(TShapeKind::Line, drawn, 3);
    layer->State.Closed = 1;
    layer->State.Filled = 1;
    // A single key at time 0 drives the render at time 0.
    layer->AddKeyframe();
    layer->Keyframes[0]->Angle = 45;  // the key's points are stored unrotated
    const QImage frame = Rendered(layer, Frame(320, 320));

    // The square turned by 45 about its first corner, computed here.
    const double a = 45 * M_PI / 180;
    std::vector<QPointF> corners;
    for (const TFixedPoint& p : drawn) {
        // The turn uses x' = dx cos a + dy sin a and y' = dy cos a − dx sin a about (100, 60),
        // applied here to the drawn points.
        const double dx = FixedToFloat(p.X) - 100, dy = FixedToFloat(p.Y) - 60;
        corners.emplace_back(100 + dx * std::cos(a) + dy * std::sin(a),
                             60 + dy * std::cos(a) - dx * std::sin(a));
    }
    QPointF centre;
    for (QPointF c : corners) centre += c / 4;
    EXPECT_EQ(frame.pixel(centre.toPoint()), kGreen);
    // Each edge is tested at its midpoint: on the edge is the 3-pixel outline, 5 pixels inward is
    // fill, and 5 pixels outward is untouched.
    for (size_t i = 0; i < 4; ++i) {
        const QPointF mid = (corners[i] + corners[(i + 1) % 4]) / 2;
        QPointF out = mid - centre;
        out /= std::hypot(out.x(), out.y());
        const auto at = [&](double d) {
            const QPointF p = mid + out * d;
            return frame.pixel(int(std::floor(p.x())), int(std::floor(p.y())));
        };
        EXPECT_EQ(at(0), kRed) << i;     // outline on the edge
        EXPECT_EQ(at(-5), kGreen) << i;  // fill right inside it
        EXPECT_EQ(at(5), kWhite) << i;   // nothing outside
    }
}

TEST(ShapeRender, HandlesOnlyInTheEditorAndOnlyUnturned) {
    struct Case {
        uint8_t forOutput;
        int64_t angle;
        bool handles;
    };
    // Handles show only in the editor (forOutput 0) and only at angle 0; either condition alone
    // hides them.
    for (const Case& c : {Case{0, 0, true}, Case{1, 0, false}, Case{0, 10, false}}) {
        auto layer = Shape(TShapeKind::Rectangle, Pixels({{100, 100}, {300, 200}}));
        layer->ShowHandles = 1;
        layer->SelectedPoint = 1;
        layer->State.Angle = c.angle;
        const QImage frame = Rendered(layer, Frame(1280, 720, kBlack), c.forOutput);
        // k = round(1280 / 320) + 7 = 11: the fill covers 89..110, the
        // black edge is centred on 89 and 111.
        EXPECT_EQ(frame.pixel(95, 95), c.handles ? kWhite : kBlack);
        // SelectedPoint 1 is the corner (300, 200), and its handle is red, while the other
        // corner's handle near (95, 95) is white.
        EXPECT_EQ(frame.pixel(307, 207), c.handles ? kRed : kBlack);
        if (c.handles) {
            EXPECT_EQ(frame.pixel(90, 95), kWhite);
            EXPECT_NE(frame.pixel(89, 95), kWhite);
            EXPECT_EQ(frame.pixel(87, 95), kBlack);
            EXPECT_EQ(frame.pixel(309, 207), kRed);
            EXPECT_NE(frame.pixel(310, 207), kRed);
            EXPECT_EQ(frame.pixel(312, 207), kBlack);
        }
    }
}

TEST(ShapeRender, DrawingModeMarkerFramesTheFrame) {
    struct Case {
        int width;
        int pen;       // round(width / 320) + 7, centred on row 0
        int fullRows;  // rows wholly inside the pen
    };
    for (const Case& c : {Case{1280, 11, 5}, Case{1920, 13, 6}}) {
        for (uint8_t forOutput : {0, 1}) {
            auto layer = Shape(TShapeKind::Line, Pixels({{400, 300}}));
            layer->DrawingMode = 1;
            const QImage frame = Rendered(layer, Frame(c.width, 400), forOutput);
            const int step = c.pen;
            // 4 steps red, 3 steps black, from the top left corner rightwards.
            for (auto [x, colour] : {std::pair{step * 2, kRed},
                                     {step * 5, kBlack},
                                     {step * 9, kRed},
                                     {step * 13, kBlack}}) {
                // The probe columns at 2, 5, 9 and 13 steps fall inside successive dashes. Each
                // column is solid for fullRows rows, then one partly covered row that is neither
                // the dash colour nor white, then white.
                for (int y = 0; y < c.fullRows; ++y) EXPECT_EQ(frame.pixel(x, y), colour);
                EXPECT_NE(frame.pixel(x, c.fullRows), colour);
                EXPECT_NE(frame.pixel(x, c.fullRows), kWhite);
                EXPECT_EQ(frame.pixel(x, c.fullRows + 1), kWhite);
            }
            // The other sides are centred on width - 2 and height - 2.
            const QRgb right = frame.pixel(c.width - 1, 200);
            EXPECT_TRUE(right == kRed || right == kBlack);
            // Just inside the right-hand band the frame is still white.
            EXPECT_EQ(frame.pixel(c.width - 2 - c.fullRows - 2, 200), kWhite);
            // The marker only runs along the border.
            EXPECT_EQ(frame.pixel(c.width / 2, 200), kWhite);
        }
    }
}

// Drawing runs as one task of the global thread pool: queued behind busy
// threads it still runs, and from a pool thread it runs in place.
TEST(ShapeRender, DrawsWhetherThePoolIsBusyOrItRunsInIt) {
    auto layer = Shape(TShapeKind::Ellipse, Pixels({{10, 10}, {190, 110}}), 4);
    layer->State.Filled = 1;
    // The reference is drawn before the pool is made busy.
    const QImage expected = Rendered(layer, Frame(200, 120));

    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore started;
    // Every pool thread is filled with a sleeping task, and acquire waits until all have started,
    // so the render that follows is queued behind busy threads.
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            started.release();
            QThread::msleep(50);
        });
    started.acquire(threads);
    EXPECT_EQ(Rendered(layer, Frame(200, 120)), expected);
    pool->waitForDone();

    QImage inPool;
    // Calling Render from inside a pool task still finishes and gives the same picture.
    pool->start([&] { inPool = Rendered(layer, Frame(200, 120)); });
    pool->waitForDone();
    EXPECT_EQ(inPool, expected);
}
