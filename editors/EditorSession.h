#pragma once
// The state the three watermark editors share, owned by the main window and
// handed to each editor: which layer is edited, the video's duration, the
// playhead, the preview picture and the flags that guard nested input.
// Every editor that is shown resets what it needs.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>

#include "editors/TimelineMath.h"

struct EditorSession {
    int32_t CurrentLayerIndex = -1;                // index in the watermark's layers; -1 none
    int64_t VideoDuration = 0;                     // the selected job's duration, microseconds
    TimelineScale Scale = TimelineScale::Minutes;  // the zoom, shared by the editors

    int32_t PlayheadX = kTimelineMargin;  // timeline column; 10 stands for time 0
    double PlayheadTime = 0;              // fiftieths of a second, whatever the zoom
    QRect PlayheadHandle{5, 0, 11, 14};   // (X - 5, 0) to (X + 5, 13)

    QImage PreviewFrame;  // the previewed frame with the layers drawn on it

    bool ControlsLoading = false;  // an editor is writing values into its controls
    bool MouseDragging = false;    // a button is held on a timeline, slider or preview
    bool ResumeAfterDrag = false;  // playback was paused by a seek, resumes at release
    QPoint AxisLockOrigin;         // start of a Shift-constrained drag, frame pixels
    bool AxisLocked = false;       // set by its first Shift step, cleared at release
    QPoint LastMousePos;           // the mouse at the previous drag step
    bool AppClosing = false;       // the main window is closing: editors do nothing
    bool DrawHintShown = false;    // the shape editor's drawing hint has been shown this run

    TimelineGeometry Geometry() const { return {VideoDuration, Scale}; }
    // The time the layers are drawn at for the playhead.
    int64_t PlayheadLayerTime() const { return LayerTime(PlayheadTime); }

    // The playhead at a decoded frame's time (playback, slider, seeks).
    void PlacePlayheadAtFrame(int64_t frameTime) {
        if (VideoDuration <= 0) return;
        PlayheadX = Geometry().PlayheadXForFrame(frameTime);
        PlayheadTime = PlayheadTimeForFrame(frameTime);
        PlaceHandle();
    }
    // The playhead at a timeline column (presses and drags).
    void PlacePlayheadAtColumn(int x) {
        PlayheadX = x;
        PlayheadTime = Geometry().PlayheadTimeForColumn(x);
        PlaceHandle();
    }
    // The zoom: the playhead keeps its time, its column follows.
    void ChangeScale(TimelineScale scale) {
        if (scale == Scale) return;
        PlayheadX = scale == TimelineScale::Seconds ? PlayheadXToSeconds(PlayheadX)
                                                    : PlayheadXToMinutes(PlayheadX);
        Scale = scale;
        PlaceHandle();
    }
    void PlaceHandle() {
        PlayheadHandle = QRect(QPoint(PlayheadX - 5, 0), QPoint(PlayheadX + 5, 13));
    }
};
