#pragma once
// The maths of the player's two knobs. Knob positions are the left edge of
// the knob in main-window client pixels, because the position and volume
// formulas are stated in those pixels.

#include <cstdint>

namespace knob {

// Seek knob: left edge 445 at the start of the file, 815 at its end.
inline constexpr int kSeekStart = 445;
inline constexpr int kSeekTravel = 370;
inline constexpr int kSeekEnd = kSeekStart + kSeekTravel;
inline constexpr int kSeekFillLeft = 446;

// Volume knob: left edge 772 silent, 812 full.
inline constexpr int kVolumeSilent = 772;
inline constexpr int kVolumeFull = 812;
inline constexpr int kVolumeFillLeft = 772;
inline constexpr int kVolumeStep = 6;

// Knob left for position P of a file of `duration` microseconds: 370 * P /
// duration + 445 in 64-bit integers. Kept on the bar when P lies outside the
// file or the duration is unknown (0 or less).
int SeekKnobForPosition(int64_t position, int64_t duration);

// A dragged seek knob moves only to 444 < left < 815.
bool SeekKnobAccepts(int candidate);

// Microseconds per knob pixel: duration / 370 rounded, halves to even.
int64_t SeekStep(int64_t duration);

// The position a dragged knob seeks to: (knob - 445) * SeekStep(duration).
int64_t SeekPositionForKnob(int knob, int64_t duration);

// Width of the seek bar's fill, which starts at 446: 0 at the start.
int SeekFillWidth(int knob);

// A dragged volume knob moves only to 771 < left < 812.
bool VolumeKnobAccepts(int candidate);

// The player volume (0..255 scale) for a knob: (knob - 772) * 6, 0..240.
int VolumeForKnob(int knob);

// Width of the volume bar's fill, which starts at 772.
int VolumeFillWidth(int knob);

}  // namespace knob
