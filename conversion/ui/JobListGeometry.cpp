/*
 * Turns the scroll offset and the job count into scroll-bar limits, hit-test rows and the span of
 * rows to paint, using integer arithmetic only.
 */
#include "conversion/ui/JobListGeometry.h"

#include <algorithm>

bool JobListScrollBarShown(int count) {
    // 407 is the view height minus one. Five rows (405) fit; six rows (486) bring the bar.
    return count * kJobRowPitch > kJobListHeight - 1;
}

int JobListContentHeight(int count) {
    return JobListScrollBarShown(count) ? count * kJobRowPitch : kJobListHeight;
}

int JobListScrollMaximum(int count) {
    // Ten rows give 810 - 408 = 402. When the rows fit, the content is the view itself, so the
    // maximum is 0.
    return JobListContentHeight(count) - kJobListHeight;
}

int ClampJobListScroll(int offset, int count) {
    // The upper bound is never below 0, because the content is never shorter than the view.
    return std::clamp(offset, 0, JobListScrollMaximum(count));
}

int JobListScrollAfterWheel(int offset, int notches, int count) {
    // Two forward notches from offset 100 give 100 - 60 = 40, clamped to the range.
    return ClampJobListScroll(offset - notches * kJobWheelStep, count);
}

int JobRowAt(int y, int offset) {
    const int content = y + offset;
    // The negative case is tested first: integer division truncates towards zero, so -5 / 81 would
    // otherwise give row 0.
    return content < 0 ? -1 : content / kJobRowPitch;
}

int JobRowTop(int row, int offset) {
    return row * kJobRowPitch - offset;
}

int MoreLinkRowAt(QPoint point, int offset, int count) {
    const int row = JobRowAt(point.y(), offset);
    if (row < 0 || row >= count) return -1;
    const int top = JobRowTop(row, offset);
    const bool inside =
        point.x() > 350 && point.x() < 390 && point.y() > top + 56 && point.y() < top + 71;
    return inside ? row : -1;
}

JobRowSpan JobRowsToPaint(int offset, int count) {
    JobRowSpan span;
    span.first = offset / kJobRowPitch;
    // At offset 100 the paint starts at row 1, drawn from y = -19.
    span.top = -(offset % kJobRowPitch);
    span.count = std::clamp(count - span.first, 0, kJobRowsPerPaint);
    return span;
}
