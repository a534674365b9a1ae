/*
 * Tests WorkBitmap, a buffer of three bytes per pixel in blue, green, red order, top row first. It
 * is filled from a QImage, whole or by a clipped region, and written back with CopyTo by plain
 * overwrite, clipped to the target. Copies own their pixels. A stamp changes whenever the pixels
 * may have changed, and it stays the same while they are only read.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>

#include "layers/WorkBitmap.h"

TEST(WorkBitmap, BlankIsBlackAndEmptySizesGiveNoPixels) {
    WorkBitmap b(4, 3);
    ASSERT_EQ(b.Width(), 4);
    ASSERT_EQ(b.Height(), 3);
    // The loop runs to Stride, not Width * 3, so any row padding must be zero as well.
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < b.Stride(); ++i) EXPECT_EQ(b.Row(y)[i], 0);
    EXPECT_TRUE(WorkBitmap(0, 5).IsEmpty());
    // A negative width gives an empty bitmap rather than an error.
    EXPECT_TRUE(WorkBitmap(-3, 5).IsEmpty());
}

TEST(WorkBitmap, FromImageStoresBlueGreenRedTopDown) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 0));  // alpha is dropped
    image.setPixel(1, 0, qRgb(40, 50, 60));
    image.setPixel(0, 1, qRgb(70, 80, 90));
    image.setPixel(1, 1, qRgb(100, 110, 120));
    const WorkBitmap b(image);
    // Even at alpha 0 the colour bytes are kept, reversed: 10, 20, 30 becomes 30, 20, 10.
    const uint8_t row0[] = {30, 20, 10, 60, 50, 40};
    const uint8_t row1[] = {90, 80, 70, 120, 110, 100};
    EXPECT_TRUE(std::equal(row0, row0 + 6, b.Row(0)));
    EXPECT_TRUE(std::equal(row1, row1 + 6, b.Row(1)));

    // Other formats are converted.
    const WorkBitmap fromRgb888(image.convertToFormat(QImage::Format_RGB888));
    // Equality compares the pixel bytes, so the RGB888 copy must yield exactly the same bytes.
    EXPECT_EQ(fromRgb888, b);
}

TEST(WorkBitmap, CopyToPutsPixelsBackAtTheOriginWithoutBlending) {
    QImage frame(3, 2, QImage::Format_RGB32);
    frame.fill(qRgb(1, 2, 3));
    QImage small(2, 1, QImage::Format_RGB32);
    small.setPixel(0, 0, qRgb(200, 100, 50));
    small.setPixel(1, 0, qRgb(0, 0, 0));
    // The black source pixel still overwrites the frame, so black is not treated as transparent.
    WorkBitmap(small).CopyTo(frame);
    EXPECT_EQ(frame.pixel(0, 0), qRgb(200, 100, 50));
    EXPECT_EQ(frame.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(2, 0), qRgb(1, 2, 3));
    EXPECT_EQ(frame.pixel(0, 1), qRgb(1, 2, 3));
    EXPECT_EQ(frame.size(), QSize(3, 2));
    // Converting the frame and calling ToImage gives back an image equal to the frame.
    EXPECT_EQ(WorkBitmap(frame).ToImage(), frame);
}

TEST(WorkBitmap, CopiesAreIndependent) {
    WorkBitmap a(2, 2);
    // Byte 3 of row 1 is the blue byte of pixel (1, 1).
    a.Row(1)[3] = 77;
    WorkBitmap b = a;
    EXPECT_EQ(a, b);
    b.Row(1)[3] = 78;
    EXPECT_EQ(a.Row(1)[3], 77);
    EXPECT_FALSE(a == b);
    a = b;
    EXPECT_EQ(a.Row(1)[3], 78);
}

TEST(WorkBitmap, RegionsComeOutAndGoBackClipped) {
    QImage frame(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) frame.setPixel(x, y, qRgb(x * 10, y * 10, 5));
    // The 5 x 5 request starts at (2, 1), and the 4 x 3 frame ends at x 3 and y 2, which leaves 2
    // x 2.
    const WorkBitmap part(frame, QRect(2, 1, 5, 5));  // clipped to 2 x 2
    ASSERT_EQ(part.Width(), 2);
    ASSERT_EQ(part.Height(), 2);
    // Red of frame (2, 1) is x * 10 = 20.
    EXPECT_EQ(part.Row(0)[2], 20);  // red of (2, 1)
    EXPECT_EQ(part.Row(1)[4], 20);  // green of (3, 2)

    QImage target(4, 3, QImage::Format_RGB32);
    target.fill(qRgb(1, 1, 1));
    part.CopyTo(target, QPoint(-1, 2));  // only part pixel (1, 0) lands, at (0, 2)
    // Part pixel (1, 0) is frame pixel (3, 1): red 30, green 10, blue 5.
    EXPECT_EQ(target.pixel(0, 2), qRgb(30, 10, 5));
    EXPECT_EQ(target.pixel(1, 2), qRgb(1, 1, 1));
    // Part row 1 would land at y 3, below the three-row target, so nothing lands there.
    EXPECT_EQ(target.pixel(0, 1), qRgb(1, 1, 1));
    // A region wholly outside the frame gives an empty bitmap rather than an error.
    EXPECT_TRUE(WorkBitmap(frame, QRect(9, 9, 2, 2)).IsEmpty());
}

// The stamp stays while the pixels are only read, and changes with every
// way of changing them: pixels handed out for writing, assignment, moves.
TEST(WorkBitmap, StampChangesWhenThePixelsMay) {
    WorkBitmap b(4, 3);
    const uint64_t first = b.Stamp();
    const WorkBitmap& reader = b;
    EXPECT_EQ(reader.Row(1)[0], 0);
    EXPECT_EQ(reader.Bits()[0], 0);
    (void)WorkBitmap(b);  // copied from
    // Const Row and Bits, and copying from b, leave its stamp alone.
    EXPECT_EQ(b.Stamp(), first);

    // The stamp changes because Row was called through a non-const reference.
    b.Row(2)[1] ^= 0x80;
    const uint64_t written = b.Stamp();
    EXPECT_NE(written, first);
    // Reading the stamp again without new write access leaves it unchanged.
    EXPECT_EQ(b.Stamp(), written);
    b.Bits()[0] = 7;
    // Every new non-const access gives a new stamp, not just the first.
    EXPECT_NE(b.Stamp(), written);

    // Equal pixels in another bitmap still get a number of their own.
    WorkBitmap copy(b);
    EXPECT_NE(copy.Stamp(), b.Stamp());
    const uint64_t before = b.Stamp();
    b = copy;
    EXPECT_NE(b.Stamp(), before);
    const uint64_t moved = copy.Stamp();
    WorkBitmap taken(std::move(copy));
    // The moved-from bitmap becomes empty and also gets a new stamp.
    EXPECT_NE(copy.Stamp(), moved);
    EXPECT_TRUE(copy.IsEmpty());
    const uint64_t replaced = taken.Stamp();
    taken = WorkBitmap(4, 3);
    EXPECT_NE(taken.Stamp(), replaced);
}
