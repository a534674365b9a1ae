/*
 * Blends two keyframe records of one layer kind at a fraction f, where 0 gives the first key, and
 * copies the last key's fields once its time is reached. The scalar kinds differ only in where
 * rounding happens, and points take their own fixed-point path. BringStateToTime in the header
 * chooses between InterpolateBetween and CopyFromLastKey and supplies f.
 */
#include "layers/Interpolation.h"

#include <algorithm>

double InterpolateLinear(double a, double b, double f) {
    // Written as a minus a share of the difference, so f = 0 returns a exactly.
    return a - (a - b) * f;
}

// The differences are taken in double: exact for any value a watermark
// holds, and no pair of 64-bit values can overflow there.
int64_t InterpolateValueRounded(int64_t a, int64_t b, double f) {
    const double da = static_cast<double>(a);
    return RoundToInt(da - (da - static_cast<double>(b)) * f);
}

int64_t InterpolateStepRounded(int64_t a, int64_t b, double f) {
    // Rounds only the step, so halves fall differently from InterpolateValueRounded: a = 3, b = 4,
    // f = 0.5 gives 3 - round(-0.5) = 3 here but round(3.5) = 4 there.
    return a - RoundToInt((static_cast<double>(a) - static_cast<double>(b)) * f);
}

TFixedPoint InterpolatePoint(TFixedPoint a, TFixedPoint b, double f) {
    const auto mix = [f](int32_t av, int32_t bv) {
        const double fa = FixedToFloat(av);
        const double fb = FixedToFloat(bv);
        // The blended value passes through float before it is rounded to the nearest 16.16 unit.
        const float v = static_cast<float>(fa - (fa - fb) * f);
        return FloatToFixed(v);
    };
    return {mix(a.X, b.X), mix(a.Y, b.Y)};
}

void InterpolateBetween(const TMyTEXT_LAYER& a, const TMyTEXT_LAYER& b, double f,
                        TMyTEXT_LAYER& state) {
    state.PosX = InterpolateLinear(a.PosX, b.PosX, f);
    state.PosY = InterpolateLinear(a.PosY, b.PosY, f);
    // Text opacity is cast back to its byte field. The angle uses value rounding, while the sign
    // layer's angle below uses step rounding.
    state.Opacity = static_cast<uint8_t>(InterpolateStepRounded(a.Opacity, b.Opacity, f));
    state.Angle = InterpolateValueRounded(a.Angle, b.Angle, f);
}

void InterpolateBetween(const TMyImage_LAYER& a, const TMyImage_LAYER& b, double f,
                        TMyImage_LAYER& state) {
    state.PosX = InterpolateLinear(a.PosX, b.PosX, f);
    state.PosY = InterpolateLinear(a.PosY, b.PosY, f);
    state.WidthPercent =
        static_cast<int32_t>(InterpolateValueRounded(a.WidthPercent, b.WidthPercent, f));
    state.HeightPercent =
        static_cast<int32_t>(InterpolateValueRounded(a.HeightPercent, b.HeightPercent, f));
    state.Angle = InterpolateValueRounded(a.Angle, b.Angle, f);
    state.Opacity = static_cast<int32_t>(InterpolateStepRounded(a.Opacity, b.Opacity, f));
}

void InterpolateBetween(const TMySign_LAYER& a, const TMySign_LAYER& b, double f,
                        TMySign_LAYER& state) {
    // Keys of one shape hold the same number of points; should they ever
    // differ, the points that b lacks are taken from a unchanged.
    state.Points = a.Points;
    const size_t common = std::min(a.Points.size(), b.Points.size());
    for (size_t j = 0; j < common; ++j)
        state.Points[j] = InterpolatePoint(a.Points[j], b.Points[j], f);
    state.Opacity = static_cast<int32_t>(InterpolateStepRounded(a.Opacity, b.Opacity, f));
    state.Angle = InterpolateStepRounded(a.Angle, b.Angle, f);
}

// AngleSlider is taken only here, so between keys it keeps whatever the state already held.
void CopyFromLastKey(const TMyTEXT_LAYER& last, TMyTEXT_LAYER& state) {
    state.PosX = last.PosX;
    state.PosY = last.PosY;
    state.Opacity = last.Opacity;
    state.Angle = last.Angle;
    state.AngleSlider = last.AngleSlider;
}

void CopyFromLastKey(const TMyImage_LAYER& last, TMyImage_LAYER& state) {
    state.PosX = last.PosX;
    state.PosY = last.PosY;
    state.WidthPercent = last.WidthPercent;
    state.HeightPercent = last.HeightPercent;
    state.Angle = last.Angle;
    state.Opacity = last.Opacity;
    state.AngleSlider = last.AngleSlider;
}

void CopyFromLastKey(const TMySign_LAYER& last, TMySign_LAYER& state) {
    state.Points = last.Points;
    state.Opacity = last.Opacity;
    state.Angle = last.Angle;
    state.PosX = last.PosX;
    state.PosY = last.PosY;
    state.AngleSlider = last.AngleSlider;
}
