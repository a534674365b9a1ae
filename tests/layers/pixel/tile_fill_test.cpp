#include <gtest/gtest.h>

#include <QRect>
#include <random>

#include "layers/pixel/PixelOps.h"
#include "tests/layers/pixel/pixel_fixtures.h"

namespace {

// No pixel value 0 anywhere in the tile, so a gap (black) can never pass
// for picture content.
WorkBitmap DistinctTile(int width, int height) {
    WorkBitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(b, x, y, {1 + x, 1 + y, 1 + x + 16 * y});
    return b;
}

// Checks every pixel: the tile repeated with the given periods, `gap`
// wherever the position falls between tiles.
void ExpectTiled(const WorkBitmap& destination, const WorkBitmap& tile, int periodX, int periodY,
                 Bgr gap) {
    for (int y = 0; y < destination.Height(); ++y) {
        for (int x = 0; x < destination.Width(); ++x) {
            const int i = x % periodX, j = y % periodY;
            const bool onTile = i < tile.Width() && j < tile.Height();
            ASSERT_EQ(PixelAt(destination, x, y), onTile ? PixelAt(tile, i, j) : gap)
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST(TileFill, RepeatsEveryFifteenPixelsWithBlackGapsClippedRightAndBottom) {
    const WorkBitmap tile = DistinctTile(10, 10);
    // 40 = two periods and a whole tile, 37 = two periods and a cut tile.
    WorkBitmap destination(40, 37);
    TileFill(tile, destination, 5);
    ExpectTiled(destination, tile, 15, 15, {0, 0, 0});
}

TEST(TileFill, CoversLargePlanesWithDifferentPeriodsEachWay) {
    const WorkBitmap tile = DistinctTile(7, 3);
    for (int gap : {0, 1, 6}) {
        WorkBitmap destination(203, 131);
        TileFill(tile, destination, gap);
        ExpectTiled(destination, tile, 7 + gap, 3 + gap, {0, 0, 0});
    }
}

TEST(TileFill, GapsKeepTheDestinationsContent) {
    const WorkBitmap tile = DistinctTile(4, 5);
    WorkBitmap destination = Filled(30, 30, {7, 8, 9});
    TileFill(tile, destination, 3);
    ExpectTiled(destination, tile, 7, 8, {7, 8, 9});
}

TEST(TileFill, SourceLargerThanTheDestinationIsCut) {
    std::mt19937 rng(2);
    const WorkBitmap source = RandomBitmap(20, 15, rng);
    WorkBitmap destination(6, 9);
    TileFill(source, destination, 4);
    ExpectTiled(destination, source, 24, 19, {0, 0, 0});
}

TEST(TileFill, PartOfThePlaneIsThePlaneCutOut) {
    // Gaps apart, overlapping tiles, no period at all; parts inside, across
    // and beyond the plane's edges.
    const WorkBitmap tile = DistinctTile(9, 6);
    const QSize plane(61, 47);
    for (const int gap : {4, 0, -3, -7, -9}) {
        WorkBitmap whole(plane.width(), plane.height());
        TileFill(tile, whole, gap);
        for (const QRect part : {QRect(0, 0, 61, 47), QRect(5, 7, 20, 13), QRect(50, 40, 20, 15),
                                 QRect(-4, -3, 12, 9), QRect(70, 10, 5, 5)}) {
            WorkBitmap cut(part.width(), part.height());
            TileFillPart(tile, cut, gap, plane, part.topLeft());
            for (int y = 0; y < part.height(); ++y) {
                for (int x = 0; x < part.width(); ++x) {
                    const int px = part.left() + x, py = part.top() + y;
                    const bool inside =
                        px >= 0 && py >= 0 && px < plane.width() && py < plane.height();
                    const Bgr expected = inside ? PixelAt(whole, px, py) : Bgr{0, 0, 0};
                    ASSERT_EQ(PixelAt(cut, x, y), expected)
                        << "gap " << gap << ", plane pixel (" << px << ", " << py << ")";
                }
            }
        }
    }
}

}  // namespace
