/*
 * Walks back from the end one step at a time until a seek succeeds; durations under one step try
 * nothing.
 */
#include "media/SeekBack.h"

int64_t StepBackFromEnd(int64_t durationMicroseconds,
                        const std::function<bool(int64_t microseconds)>& seek) {
    for (int64_t t = durationMicroseconds - kStepBackMicroseconds; t >= 0;
         t -= kStepBackMicroseconds)
        if (seek(t)) return t;
    return -1;
}
