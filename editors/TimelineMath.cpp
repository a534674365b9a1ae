/*
 * Maps video time in microseconds to timeline pixels and back at two scales, the minutes scale
 * spanning 60 times more time per column. It also converts playhead units, switches a playhead
 * between scales, hit-tests handles and keys, keeps the playhead scrolled into view, maps the
 * position slider and derives the key buttons from the playhead's column.
 */
#include "editors/TimelineMath.h"

#include <algorithm>
#include <cmath>

#include "layers/Geometry.h"

namespace {

using Wide = __int128;

// num / den rounded to the nearest integer, halves to even, den > 0. Exact
// in 128 bits, so a day-long video's columns carry no floating-point error.
int64_t DivideRounded(Wide num, Wide den) {
    Wide q = num / den;
    Wide r = num % den;
    if (r < 0) {  // floor division, so the remainder is in [0, den)
        r += den;
        --q;
    }
    // Halves go to the even neighbour: 5/2 gives 2 and 7/2 gives 4. -5/2 first floors to -3 with
    // remainder 1, then rounds to -2.
    if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
    return static_cast<int64_t>(q);
}

constexpr int64_t kMicrosPerSecond = 1'000'000;

}  // namespace

int TimelineGeometry::Width() const {
    if (!Valid()) return 2 * kTimelineMargin;
    // 50 px a second: D / 10^6 x 50 = D / 20 000; a minute: D / 1 200 000.
    const int64_t perPixel =
        scale == TimelineScale::Seconds ? kMicrosPerFiftieth : 60 * kMicrosPerFiftieth;
    return static_cast<int>(DivideRounded(duration, perPixel)) + 2 * kTimelineMargin;
}

int TimelineGeometry::KeyColumn(int64_t keyTime) const {
    if (!Valid()) return 0;
    // The 128-bit product keeps Span() times a long time from overflowing. Time 0 lands on column
    // 0 and time duration on column Span(), without the margin that playhead columns carry.
    return static_cast<int>(DivideRounded(Wide(Span()) * keyTime, duration));
}

bool TimelineGeometry::KeyHit(int64_t keyTime, QPoint p) const {
    const int k = KeyColumn(keyTime);
    // A 17 by 17 pixel box starting two columns right of the key's column.
    return p.x() >= k + 2 && p.x() <= k + 18 && p.y() >= 38 && p.y() <= 54;
}

int64_t TimelineGeometry::SnappedKeyTime(int keyColumn) const {
    const int64_t perColumn =
        scale == TimelineScale::Seconds ? kMicrosPerFiftieth : 60 * kMicrosPerFiftieth;
    return int64_t{keyColumn} * perColumn;
}

int TimelineGeometry::PlayheadXForFrame(int64_t frameTime) const {
    if (!Valid()) return kTimelineMargin;
    // Truncates instead of rounding, and adds the margin that KeyColumn leaves out.
    return kTimelineMargin + static_cast<int>(Wide(Span()) * frameTime / duration);
}

double TimelineGeometry::PlayheadTimeForColumn(int x) const {
    const double offset = x - kTimelineMargin;
    // Playhead time counts fiftieths of a second: one per column at the seconds scale, 60 per
    // column at the minutes scale.
    return scale == TimelineScale::Seconds ? offset : offset * 60.0;
}

int64_t TimelineGeometry::SeekTimeForColumn(int x) const {
    if (!Valid()) return 0;
    return std::clamp<int64_t>(LayerTime(PlayheadTimeForColumn(x)), 0, duration);
}

double PlayheadTimeForFrame(int64_t frameTime) {
    return static_cast<double>(frameTime) * 50.0 / static_cast<double>(kMicrosPerSecond);
}

int64_t LayerTime(double playheadTime) {
    return RoundToInt(playheadTime * static_cast<double>(kMicrosPerFiftieth));
}

int PlayheadXToSeconds(int playheadX) {
    return (playheadX - kTimelineMargin) * 60 + kTimelineMargin;
}

int PlayheadXToMinutes(int playheadX) {
    // The inverse of PlayheadXToSeconds with halves to even: 90 columns past the margin become 2,
    // and 30 become 0.
    return static_cast<int>(DivideRounded(playheadX - kTimelineMargin, 60)) + kTimelineMargin;
}

bool PlayheadHandleHit(int playheadX, QPoint p) {
    return p.x() >= playheadX - 5 && p.x() <= playheadX + 5 && p.y() >= 0 && p.y() <= 13;
}

int AutoScrollPosition(int scrollPosition, int viewWidth, int playheadX) {
    constexpr int kLead = 30;
    // Trace with scroll 0, view 500 and playhead 700: the first test sets 730, then 700 < 730 sets
    // 670.
    if (scrollPosition + viewWidth < playheadX) scrollPosition = playheadX + kLead;
    if (playheadX < scrollPosition) scrollPosition = playheadX - kLead;
    return scrollPosition;
}

int FirstRulerSegment(int scrollPosition) {
    const int n = scrollPosition / kRulerSegment;
    return n > 0 ? n - 1 : n;
}

int SliderOffsetForTime(int64_t frameTime, int64_t duration) {
    if (duration <= 0) return 0;
    return static_cast<int>(Wide(kSliderTrack) * frameTime / duration);
}

int64_t SliderTimeForOffset(int offset, int64_t duration) {
    if (duration <= 0) return 0;
    return int64_t{offset} * DivideRounded(duration, kSliderTrack);
}

KeyButtons KeyButtonsFor(const std::vector<int64_t>& sortedKeyTimes, int playheadX,
                         const TimelineGeometry& geometry) {
    KeyButtons buttons;
    if (!geometry.Valid()) return buttons;
    const int n = static_cast<int>(sortedKeyTimes.size());
    for (int i = 0; i < n; ++i) {
        // If several keys share the playhead's column, the last one is selected; with no match the
        // defaults of KeyButtons are returned.
        if (geometry.KeyColumn(sortedKeyTimes[static_cast<size_t>(i)]) + kTimelineMargin !=
            playheadX)
            continue;
        buttons.selectedKey = i;
        buttons.add = false;
        buttons.del = true;
        buttons.next = n > 1 && i < n - 1;
        buttons.prev = n > 1 && i > 0;
    }
    return buttons;
}
