#pragma once
// The keyframe timeline's arithmetic, shared by the three watermark editors:
// how times map to columns of the timeline and to the position slider, and
// back. Pure functions, so the editors' windows only paint and forward input.
//
// The timeline has a 10 px margin at both ends; column 10 stands for time 0.
// Two scales: 50 px a minute (the initial one) or 50 px a second. The
// playhead's time is kept in fiftieths of a second (`PlayheadTime`), which
// does not change with the scale.

#include <QPoint>
#include <cstdint>
#include <vector>

enum class TimelineScale { Minutes, Seconds };

inline constexpr int kTimelineMargin = 10;
inline constexpr int kTimelineHeight = 80;
inline constexpr int kTimelineViewWidth = 896;  // the scrolling box around it
inline constexpr int kRulerSegment = 50;        // px between labelled ticks
inline constexpr int kSliderTrack = 433;        // the position slider's track
inline constexpr int64_t kMicrosPerFiftieth = 20'000;

// The timeline of one video. Every conversion between time and pixels needs
// a duration above 0; callers skip them while `Valid()` is false, and the
// functions then give the values of time 0 instead of dividing by zero.
struct TimelineGeometry {
    int64_t duration = 0;  // `VideoDuration`, microseconds
    TimelineScale scale = TimelineScale::Minutes;

    bool Valid() const { return duration > 0; }
    // W: the usable span W - 20 plus both margins.
    int Width() const;
    int Span() const { return Width() - 2 * kTimelineMargin; }

    // k: a key marker's column offset, round((W - 20) x t / D).
    int KeyColumn(int64_t keyTime) const;
    // The marker's hit box, x from k + 2 to k + 18 and y from 38 to 54,
    // bounds included.
    bool KeyHit(int64_t keyTime, QPoint p) const;
    // The time a pressed key snaps to: its column's time, k x 20 ms in the
    // seconds scale, k x 1.2 s in the minutes scale.
    int64_t SnappedKeyTime(int keyColumn) const;

    // `PlayheadX` for a decoded frame's time: 10 + (W - 20) x t div D,
    // truncated (key columns are rounded, so a key at the frame's very time
    // can stand one column to the right).
    int PlayheadXForFrame(int64_t frameTime) const;
    // `PlayheadTime` for a column: x - 10 fiftieths, or (x - 10) x 60.
    double PlayheadTimeForColumn(int x) const;
    // The time a press or drag at column x seeks to: the time the layers are
    // drawn at, clamped to the video. (Seeking to the column's share of the
    // duration instead would show a picture up to 0.6 s away from the
    // watermark's time, W being rounded.)
    int64_t SeekTimeForColumn(int x) const;
};

// `PlayheadTime` (fiftieths) for a decoded frame's time: t x 50 / 10^6.
double PlayheadTimeForFrame(int64_t frameTime);
// The time the layers are drawn at: round(`PlayheadTime` x 20 000) us.
int64_t LayerTime(double playheadTime);

// `PlayheadX` after a change of scale; `PlayheadTime` stays.
int PlayheadXToSeconds(int playheadX);  // round((X - 10) x 60) + 10
int PlayheadXToMinutes(int playheadX);  // round((X - 10) / 60) + 10

// The playhead's grab area: (X - 5, 0) to (X + 5, 13), bounds included.
bool PlayheadHandleHit(int playheadX, QPoint p);

// The scroll position after the playhead moved: one that has left the view
// on either side comes back 30 px from the left edge (before the scroll
// box clamps it to its range).
int AutoScrollPosition(int scrollPosition, int viewWidth, int playheadX);

// The first ruler segment drawn for a scroll position: p div 50, less one
// when that is above 0. Segment i then stands at column 10 + 50 x (N + i).
int FirstRulerSegment(int scrollPosition);

// The position slider: thumb offset 433 x t div D for a frame time, and the
// time d x round(D / 433) for a thumb offset.
int SliderOffsetForTime(int64_t frameTime, int64_t duration);
int64_t SliderTimeForOffset(int offset, int64_t duration);

// The key under the playhead and the key buttons it enables, derived from
// the key times in time order: the selected key is the last one whose
// column + 10 is the playhead's column. The flags enable the buttons that
// add a key (`ADD_KEY`), delete the selected one (`DEL_KEY`) and move the
// playhead to the next (`NEXT_KEY`) or previous key (`PRV_KEY`).
struct KeyButtons {
    int selectedKey = -1;  // `SelectedKeyIndex`
    bool add = true;
    bool del = false;
    bool next = false;
    bool prev = false;
    bool operator==(const KeyButtons&) const = default;
};
KeyButtons KeyButtonsFor(const std::vector<int64_t>& sortedKeyTimes, int playheadX,
                         const TimelineGeometry& geometry);
