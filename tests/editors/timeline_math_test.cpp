/*
 * Checks the arithmetic behind the timeline: how a video's duration and scale give a width, how
 * key times map to columns and back, where the playhead sits, how zoom, the slider and auto-scroll
 * convert positions, and which key buttons are on. Each test feeds exact microsecond times and
 * pixel columns, with expected values traced by hand in the seconds scale (20 ms a column) and the
 * minutes scale (1.2 s a column). Columns count from x = 10, inside 20 px of margins in all.
 */
#include "editors/TimelineMath.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kSecond = 1'000'000;
// 10 s at 20 ms a column is 500 px of span plus the 20 px of margins; in minutes, 10 s over 1.2 s
// is 8.33, so only 8 px of span.
const TimelineGeometry kTenSecondsInSeconds{10 * kSecond, TimelineScale::Seconds};  // W 520
const TimelineGeometry kTenSecondsInMinutes{10 * kSecond, TimelineScale::Minutes};  // W 28

TEST(TimelineMath, WidthInBothScalesRoundsHalvesToEven) {
    struct Case {
        int64_t duration;
        TimelineScale scale;
        int width;
    } cases[] = {
        {10 * kSecond, TimelineScale::Seconds, 520},
        {10 * kSecond, TimelineScale::Minutes, 28},  // 8.33 px
        {30'000, TimelineScale::Seconds, 22},        // 1.5 px -> 2
        {50'000, TimelineScale::Seconds, 22},        // 2.5 px -> 2
        {1'800'000, TimelineScale::Minutes, 22},     // 1.5 px -> 2
        {600'000, TimelineScale::Minutes, 20},       // 0.5 px -> 0: no usable span
        {24 * 3600 * kSecond, TimelineScale::Seconds, 4'320'020},
        {0, TimelineScale::Seconds, 20},
        {-1, TimelineScale::Minutes, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((TimelineGeometry{c.duration, c.scale}.Width()), c.width) << c.duration;
    }
}

// KeyColumn takes the time's share of the integer span: 3.125 s of 10 s on 8 px is 2.5, rounded to
// 2, so a minutes key column is not time / 1.2 s. SnappedKeyTime goes back by whole column times,
// so column 2 there is 2.4 s.
TEST(TimelineMath, KeyColumnsRoundAndSnapToTheirColumnTime) {
    EXPECT_EQ(kTenSecondsInSeconds.KeyColumn(2'500'000), 125);
    EXPECT_EQ(kTenSecondsInSeconds.KeyColumn(3'125'000), 156);  // 156.25
    EXPECT_EQ(kTenSecondsInMinutes.KeyColumn(3'125'000), 2);    // 2.5 -> 2
    EXPECT_EQ(kTenSecondsInMinutes.KeyColumn(1'875'000), 2);    // 1.5 -> 2
    EXPECT_EQ(kTenSecondsInMinutes.KeyColumn(10 * kSecond), 8);

    EXPECT_EQ(kTenSecondsInSeconds.SnappedKeyTime(125), 2'500'000);  // 20 ms a column
    EXPECT_EQ(kTenSecondsInMinutes.SnappedKeyTime(2), 2'400'000);    // 1.2 s a column
}

// The key at column 125 sits at x 135; its box reaches 8 px each way, x 127..143 and y 38..54, and
// the cases test each edge and one past it.
TEST(TimelineMath, KeyHitBoxIncludesItsBounds) {
    const int64_t t = 2'500'000;  // column 125 in the seconds scale
    struct Case {
        QPoint p;
        bool hit;
    } cases[] = {
        {{127, 38}, true},  {{143, 54}, true},  {{135, 46}, true},  {{126, 46}, false},
        {{144, 46}, false}, {{130, 37}, false}, {{130, 55}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kTenSecondsInSeconds.KeyHit(t, c.p), c.hit) << c.p.x() << "," << c.p.y();
    }
}

// The playhead truncates the same 1.5 to column 1 (x 11), while KeyButtonsFor matches keys by
// their rounded column.
TEST(TimelineMath, PlayheadFromAFrameTruncatesWhileKeyColumnsRound) {
    // 1.875 s in the minutes scale is column 1.5: the playhead stands at 11,
    // the key at that very time at 12, so the key is not selected there.
    const int64_t t = 1'875'000;
    EXPECT_EQ(kTenSecondsInMinutes.PlayheadXForFrame(t), 11);
    const KeyButtons atFrame = KeyButtonsFor({t}, 11, kTenSecondsInMinutes);
    EXPECT_EQ(atFrame.selectedKey, -1);
    EXPECT_TRUE(atFrame.add);
    EXPECT_EQ(KeyButtonsFor({t}, 12, kTenSecondsInMinutes).selectedKey, 0);

    // PlayheadTimeForFrame counts 20 ms units: 2.5 s is 125.0, and LayerTime gives back the exact
    // microseconds, one past a column included.
    EXPECT_DOUBLE_EQ(PlayheadTimeForFrame(2'500'000), 125.0);
    EXPECT_EQ(LayerTime(PlayheadTimeForFrame(2'500'001)), 2'500'001);
}

TEST(TimelineMath, ColumnsGiveTheLayersTimeAndSeekThere) {
    // Seconds column 135 is 125 units past the margin; minutes column 12 is 2 columns of 60 units,
    // 120, and 120 x 20,000 µs is 2.4 s.
    EXPECT_DOUBLE_EQ(kTenSecondsInSeconds.PlayheadTimeForColumn(135), 125.0);
    EXPECT_DOUBLE_EQ(kTenSecondsInMinutes.PlayheadTimeForColumn(12), 120.0);
    EXPECT_EQ(LayerTime(120.0), 2'400'000);
    // The picture sought is the watermark's time, not the column's share of
    // the duration (which would be 2.5 s here), clamped to the video.
    EXPECT_EQ(kTenSecondsInMinutes.SeekTimeForColumn(12), 2'400'000);
    // Column 19 is 9 x 1.2 = 10.8 s, clamped to the 10 s duration; column 5 lies left of the
    // margin and clamps to 0.
    EXPECT_EQ(kTenSecondsInMinutes.SeekTimeForColumn(19), 10 * kSecond);
    EXPECT_EQ(kTenSecondsInMinutes.SeekTimeForColumn(5), 0);
    // A video too short for one column of the minutes scale (W - 20 = 0).
    const TimelineGeometry tiny{500'000, TimelineScale::Minutes};
    EXPECT_EQ(tiny.Span(), 0);
    EXPECT_EQ(tiny.SeekTimeForColumn(10), 0);
    EXPECT_EQ(tiny.KeyColumn(400'000), 0);
    EXPECT_EQ(tiny.PlayheadXForFrame(400'000), 10);
}

// Zero and negative durations both count as none: Valid is false, every time comes out 0 and the
// playhead stays on the margin at x 10.
TEST(TimelineMath, WithoutADurationEveryConversionGivesTimeZero) {
    for (int64_t d : {int64_t{0}, int64_t{-1}}) {
        const TimelineGeometry g{d, TimelineScale::Seconds};
        EXPECT_FALSE(g.Valid());
        EXPECT_EQ(g.KeyColumn(5 * kSecond), 0);
        EXPECT_EQ(g.PlayheadXForFrame(5 * kSecond), 10);
        EXPECT_EQ(g.SeekTimeForColumn(300), 0);
        EXPECT_EQ(SliderOffsetForTime(5 * kSecond, d), 0);
        EXPECT_EQ(SliderTimeForOffset(200, d), 0);
        EXPECT_EQ(KeyButtonsFor({0}, 10, g), KeyButtons{});
    }
}

// Zoom converts through 60 seconds-columns per minutes-column, rounding half to even: x 12 is 2 x
// 60 + 10 = 130; x 40 is 0.5, rounds to 0 and gives 10; x 100 is 1.5, rounds to 2 and gives 12.
TEST(TimelineMath, ZoomKeepsThePlayheadsTime) {
    EXPECT_EQ(PlayheadXToSeconds(12), 130);
    EXPECT_EQ(PlayheadXToMinutes(130), 12);
    EXPECT_EQ(PlayheadXToMinutes(40), 10);   // 0.5 -> 0
    EXPECT_EQ(PlayheadXToMinutes(100), 12);  // 1.5 -> 2
    EXPECT_EQ(PlayheadXToSeconds(10), 10);
}

TEST(TimelineMath, SliderAndScrolling) {
    // The slider has 433 steps for the whole duration: 5 s of 10 s is 216.5, truncated; back the
    // other way each step is 10,000,000 / 433 = 23,094.69 µs, rounded before the multiply.
    EXPECT_EQ(SliderOffsetForTime(5 * kSecond, 10 * kSecond), 216);  // 216.5 truncated
    EXPECT_EQ(SliderOffsetForTime(10 * kSecond, 10 * kSecond), 433);
    EXPECT_EQ(SliderTimeForOffset(216, 10 * kSecond), 216 * 23'095);  // round(23094.69)

    struct Scroll {
        int position, playheadX, expected;
    } scrolls[] = {
        {0, 900, 870},     // past the right edge: back 30 px from the left
        {0, 896, 0},       // on the last visible column
        {0, 500, 0},       // inside
        {1000, 950, 920},  // before the left edge
    };
    // Auto-scroll moves only when the playhead leaves the view, then puts it 30 px from the left
    // edge: 900 - 30 = 870, 950 - 30 = 920.
    for (const Scroll& s : scrolls) {
        EXPECT_EQ(AutoScrollPosition(s.position, kTimelineViewWidth, s.playheadX), s.expected)
            << s.position << " " << s.playheadX;
    }

    EXPECT_EQ(FirstRulerSegment(0), 0);
    EXPECT_EQ(FirstRulerSegment(50), 0);
    EXPECT_EQ(FirstRulerSegment(120), 1);

    // The handle's box is x 95..105 and y 0..13, bounds included.
    EXPECT_TRUE(PlayheadHandleHit(100, {95, 0}));
    EXPECT_TRUE(PlayheadHandleHit(100, {105, 13}));
    EXPECT_FALSE(PlayheadHandleHit(100, {94, 5}));
    EXPECT_FALSE(PlayheadHandleHit(100, {106, 5}));
    EXPECT_FALSE(PlayheadHandleHit(100, {100, 14}));
}

// Expected buttons in field order: selected key, add, then three flags; the fourth is set when a
// key follows the selected one, the fifth when one precedes it. A playhead off every key column (x
// 11) selects -1 and turns add on.
TEST(TimelineMath, KeyButtonsFollowTheKeyUnderThePlayhead) {
    const std::vector<int64_t> three{0, 2'500'000, 5'000'000};  // columns 0, 125, 250
    struct Case {
        std::vector<int64_t> keys;
        int playheadX;
        KeyButtons expected;
    } cases[] = {
        {three, 10, {0, false, true, true, false}},
        {three, 135, {1, false, true, true, true}},
        {three, 260, {2, false, true, false, true}},
        {three, 11, {-1, true, false, false, false}},
        {{2'500'000}, 135, {0, false, true, false, false}},
        // Two keys on one column: the later one is selected, ADD_KEY stays off.
        {{2'500'000, 2'500'000}, 135, {1, false, true, false, true}},
        {{}, 10, {-1, true, false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyButtonsFor(c.keys, c.playheadX, kTenSecondsInSeconds), c.expected)
            << c.keys.size() << " keys at " << c.playheadX;
    }
}

}  // namespace
