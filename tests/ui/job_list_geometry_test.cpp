/*
 * Checks the job list's pure geometry. Rows are 81 px tall inside a 408 px view, and the tests
 * cover the scroll bar and its clamped range, 30 px wheel steps, hit tests for rows and the "more"
 * link, and the span of rows one paint draws. They also check the artwork sizes and the per-byte
 * multiply used for shading.
 */
#include <gtest/gtest.h>

#include "conversion/ui/JobListArtwork.h"
#include "conversion/ui/JobListGeometry.h"

TEST(JobListGeometry, ScrollBarFromSixRowsAndTheClampedRange) {
    struct Case {
        int count;
        bool shown;
        int maximum;
    };
    // Five rows need 405 px and fit in 408; six need 486, so the bar shows from six rows. The
    // maximum is the content height minus 408, which is 240 for eight rows, and the content height
    // never drops below 408.
    for (const Case& c :
         {Case{0, false, 0}, Case{1, false, 0}, Case{5, false, 0}, Case{6, true, 6 * 81 - 408},
          Case{8, true, 8 * 81 - 408}, Case{100, true, 100 * 81 - 408}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(JobListScrollBarShown(c.count), c.shown);
        EXPECT_EQ(JobListScrollMaximum(c.count), c.maximum);
        EXPECT_EQ(JobListContentHeight(c.count), c.shown ? c.count * 81 : 408);
    }
    // Offsets are clamped to the range from 0 to the maximum: 1000 with eight rows gives 240, and
    // with five rows everything gives 0.
    EXPECT_EQ(ClampJobListScroll(-5, 8), 0);
    EXPECT_EQ(ClampJobListScroll(1000, 8), 240);
    EXPECT_EQ(ClampJobListScroll(100, 5), 0);
}

TEST(JobListGeometry, WheelNotchesMoveThirtyPixelsWithinTheRange) {
    struct Case {
        int offset, notches, count, expected;
    };
    // A negative notch scrolls down by 30 px. 20 with +1 would be -10 and clamps to 0, 230 with -1
    // would be 260 and clamps to 240, and six rows allow at most 78, so -3 stops there.
    for (const Case& c :
         {Case{0, -1, 8, 30}, Case{30, -2, 8, 90}, Case{90, 1, 8, 60}, Case{20, 1, 8, 0},
          Case{230, -1, 8, 240}, Case{0, -1, 5, 0}, Case{0, -3, 6, 78}}) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.notches << " " << c.count);
        EXPECT_EQ(JobListScrollAfterWheel(c.offset, c.notches, c.count), c.expected);
    }
}

TEST(JobListGeometry, RowUnderAPointCountsTheScrollOffset) {
    // The row is (y + offset) / 81: 50 + 31 = 81 gives row 1, 407 + 240 = 647 gives row 7, and a
    // negative y gives -1. A row's top is row x 81 - offset, so row 2 at offset 30 is at 132.
    EXPECT_EQ(JobRowAt(0, 0), 0);
    EXPECT_EQ(JobRowAt(80, 0), 0);
    EXPECT_EQ(JobRowAt(81, 0), 1);
    EXPECT_EQ(JobRowAt(50, 31), 1);
    EXPECT_EQ(JobRowAt(407, 240), 7);
    EXPECT_EQ(JobRowAt(-1, 0), -1);
    EXPECT_EQ(JobRowTop(2, 30), 132);
}

TEST(JobListGeometry, MoreLinkZoneIsOpenAtItsEdges) {
    // Row 1 with the list scrolled by 30: its top is at 51.
    const int top = 51;
    struct Case {
        int x, y, row;
    };
    for (const Case& c : {Case{351, top + 57, 1}, Case{389, top + 70, 1}, Case{370, top + 60, 1},
                          Case{350, top + 60, -1}, Case{390, top + 60, -1}, Case{370, top + 56, -1},
                          Case{370, top + 71, -1}, Case{200, top + 60, -1}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(MoreLinkRowAt({c.x, c.y}, 30, 3), c.row);
    }
    // Only rows that hold a job have a link.
    EXPECT_EQ(MoreLinkRowAt({370, 2 * 81 + 60}, 0, 3), 2);
    EXPECT_EQ(MoreLinkRowAt({370, 3 * 81 + 60}, 0, 3), -1);
}

TEST(JobListGeometry, OnePaintDrawsAtMostSevenRows) {
    struct Case {
        int offset, count, first, rows, top;
    };
    // The first row is offset / 81 and top is minus the remainder; 402 gives row 4 and top -78. At
    // most seven rows are drawn, fewer when fewer jobs remain.
    for (const Case& c :
         {Case{0, 0, 0, 0, 0}, Case{0, 3, 0, 3, 0}, Case{0, 10, 0, 7, 0}, Case{100, 10, 1, 7, -19},
          Case{402, 10, 4, 6, -78}, Case{78, 6, 0, 6, -78}}) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.count);
        const JobRowSpan span = JobRowsToPaint(c.offset, c.count);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.count, c.rows);
        EXPECT_EQ(span.top, c.top);
    }
}

TEST(JobListArtwork, ShadingMultipliesEachColourByte) {
    QImage picture(2, 1, QImage::Format_RGB32);
    QImage shading(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 128, 7));
    shading.setPixel(0, 0, qRgb(255, 200, 128));
    picture.setPixel(1, 0, qRgb(100, 0, 255));
    shading.setPixel(1, 0, qRgb(0, 255, 1));
    MultiplyPicture(picture, shading);
    // 255 x 255 >> 8 = 254, 128 x 200 >> 8 = 100 and 7 x 128 >> 8 = 3; for the second pixel, 255 x
    // 1 >> 8 = 0.
    EXPECT_EQ(picture.pixel(0, 0), qRgb(254, 100, 3));  // (a x b) >> 8 per byte
    EXPECT_EQ(picture.pixel(1, 0), qRgb(0, 0, 0));

    // The shading and background match the 435 x 408 view, each row picture is 434 x 81, and the
    // selected and unselected row pictures differ.
    const QImage art = JobListShading();
    EXPECT_EQ(art.size(), QSize(435, 408));
    EXPECT_EQ(JobListBackground().size(), QSize(435, 408));
    EXPECT_EQ(JobRowPicture(true).size(), QSize(434, 81));
    EXPECT_NE(JobRowPicture(true), JobRowPicture(false));
}
