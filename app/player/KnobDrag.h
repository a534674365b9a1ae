#pragma once
// The drag of one of the player's knobs. Only one knob is dragged at a
// time, so the seek and the volume knob share it.

#include <QPoint>

struct KnobDrag {
    bool MouseDragging = false;
    QPoint LastMousePos;           // screen pixels; only x is used
    bool ResumeAfterDrag = false;  // the seek drag paused playback
};
