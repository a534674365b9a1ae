#pragma once
// Where things are in the job list view, as pure functions of the scroll
// offset and the number of jobs, so that hit-testing and scrolling are the
// same on the screen and in the tests.

#include <QPoint>
#include <QRect>

inline constexpr int kJobRowPitch = 81;
inline constexpr int kJobListWidth = 435;  // the view
inline constexpr int kJobListHeight = 408;
inline constexpr int kJobPaintWidth = 434;  // the rows painted in it
inline constexpr int kJobRowsPerPaint = 7;
inline constexpr int kJobWheelStep = 30;  // pixels per wheel notch
inline constexpr int kWheelNotch = 120;   // angle units of one notch

// Places inside a row; add the row's top to y. Texts are placed by the
// top-left corner of their line.
inline constexpr QRect kThumbnailRect{11, 11, 78, 58};
inline constexpr QRect kTitleRect{110, 10, 280, 18};  // (110, 10) to (390, 28)
inline constexpr QPoint kFileSizeAt{110, 25};
inline constexpr QPoint kResolutionAt{110, 40};
inline constexpr QPoint kDurationAt{110, 55};
inline constexpr QPoint kMoreLinkAt{350, 55};

// The bar appears once the rows no longer fit (count x 81 > 407: six rows).
bool JobListScrollBarShown(int count);
// Height of the scrolled content: the rows, or the view when they fit.
int JobListContentHeight(int count);
int JobListScrollMaximum(int count);
int ClampJobListScroll(int offset, int count);
// The offset after `notches` wheel notches; a forward turn (positive) moves
// towards the top.
int JobListScrollAfterWheel(int offset, int notches, int count);

// Index of the row under view point y, (y + offset) div 81; it may lie
// beyond the last job. -1 above the content.
int JobRowAt(int y, int offset);
int JobRowTop(int row, int offset);
// The job whose "More..." zone holds the point (350 < x < 390 and
// top + 56 < y < top + 71), -1 when none.
int MoreLinkRowAt(QPoint point, int offset, int count);

// The rows one paint draws: at most seven from offset div 81, the first at
// y = -(offset mod 81).
struct JobRowSpan {
    int first = 0;
    int count = 0;
    int top = 0;
};
JobRowSpan JobRowsToPaint(int offset, int count);
