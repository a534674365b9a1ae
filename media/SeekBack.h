#pragma once
// Finding a picture when a seek lands past the last decodable one: the
// previews (effect window, editors) back off from the end of the video.

#include <cstdint>
#include <functional>

// Seeking past the last picture backs off from the end in these steps.
inline constexpr int64_t kStepBackMicroseconds = 10'000;

// When a seek finds no picture: seek again at 10 ms before the end, then
// 20 ms, and so on down to the start, until `seek` succeeds. The time that
// succeeded, or -1 when none did.
int64_t StepBackFromEnd(int64_t durationMicroseconds,
                        const std::function<bool(int64_t microseconds)>& seek);
