/*
 * Checks that the session keeps the playhead's column, time and handle consistent when placed by
 * frame or by column and when the timeline scale changes. Without a duration, a frame leaves the
 * playhead at the margin.
 */
#include "editors/EditorSession.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorSession, ThePlayheadFollowsFramesColumnsAndZoom) {
    EditorSession session;
    session.VideoDuration = 10'000'000;  // W 28 in minutes, 520 in seconds
    session.PlacePlayheadAtFrame(5'000'000);
    EXPECT_EQ(session.PlayheadX, 14);
    EXPECT_DOUBLE_EQ(session.PlayheadTime, 250.0);
    // The handle spans 5 px either side of PlayheadX, so 14 gives 9 to 19.
    EXPECT_EQ(session.PlayheadHandle, QRect(QPoint(9, 0), QPoint(19, 13)));

    session.ChangeScale(TimelineScale::Seconds);
    EXPECT_EQ(session.PlayheadX, 250);
    EXPECT_DOUBLE_EQ(session.PlayheadTime, 250.0);
    EXPECT_EQ(session.PlayheadHandle.left(), 245);

    session.PlacePlayheadAtColumn(135);
    EXPECT_EQ(session.PlayheadLayerTime(), 2'500'000);
    session.ChangeScale(TimelineScale::Minutes);
    EXPECT_EQ(session.PlayheadX, 12);  // 125 / 60 = 2.08 -> 2
    EXPECT_EQ(session.PlayheadLayerTime(), 2'500'000);
}

TEST(EditorSession, WithoutADurationFramesLeaveThePlayheadAtZero) {
    EditorSession session;
    session.VideoDuration = -1;
    session.PlacePlayheadAtFrame(3'000'000);
    EXPECT_EQ(session.PlayheadX, kTimelineMargin);
    EXPECT_DOUBLE_EQ(session.PlayheadTime, 0.0);
}

}  // namespace
