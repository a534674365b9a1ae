#pragma once
// Keyframe interpolation: brings a layer's current state to a frame time.
//
// Field kinds: linear (floats, unrounded), value rounded (integers,
// round(a - (a - b) f)), step rounded (integers, a - round((a - b) f)),
// shape points per point (through single precision, back to 16.16). Fields
// "copied from the last key only" change only at or after the last key.

#include <cstdint>
#include <memory>
#include <vector>

#include "layers/LayerRecords.h"

// The interpolation kinds, exposed for the template's own tests.
double InterpolateLinear(double a, double b, double f);
int64_t InterpolateValueRounded(int64_t a, int64_t b, double f);
int64_t InterpolateStepRounded(int64_t a, int64_t b, double f);
TFixedPoint InterpolatePoint(TFixedPoint a, TFixedPoint b, double f);

// Writes the animated fields of `state` between keys a and b at fraction f.
void InterpolateBetween(const TMyTEXT_LAYER& a, const TMyTEXT_LAYER& b, double f,
                        TMyTEXT_LAYER& state);
void InterpolateBetween(const TMyImage_LAYER& a, const TMyImage_LAYER& b, double f,
                        TMyImage_LAYER& state);
void InterpolateBetween(const TMySign_LAYER& a, const TMySign_LAYER& b, double f,
                        TMySign_LAYER& state);

// Copies the animated fields and those copied from the last key only.
void CopyFromLastKey(const TMyTEXT_LAYER& last, TMyTEXT_LAYER& state);
void CopyFromLastKey(const TMyImage_LAYER& last, TMyImage_LAYER& state);
void CopyFromLastKey(const TMySign_LAYER& last, TMySign_LAYER& state);

// Brings `state` to time t from keys in ascending time order. Returns false
// when t lies before the first key: the layer draws nothing for that frame
// and the state is left unchanged. Without keys the state is used as it is.
template <class Record>
bool BringStateToTime(const std::vector<std::unique_ptr<Record>>& keys, int64_t t, Record& state) {
    if (keys.empty()) return true;
    if (t < keys.front()->Time) return false;
    if (t >= keys.back()->Time) {
        CopyFromLastKey(*keys.back(), state);
        return true;
    }
    // The last pair a.Time <= t < b.Time (several keys may share a time).
    for (size_t i = keys.size() - 1; i-- > 0;) {
        const Record& a = *keys[i];
        const Record& b = *keys[i + 1];
        if (a.Time <= t && t < b.Time) {
            // In double, like the values: the times are any 64-bit values.
            const double at = static_cast<double>(a.Time);
            const double f = (static_cast<double>(t) - at) / (static_cast<double>(b.Time) - at);
            InterpolateBetween(a, b, f, state);
            return true;
        }
    }
    return true;
}
