#pragma once
// Small steps shared by the text placements.

#include <QPolygonF>
#include <QRgb>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "layers/Geometry.h"
#include "layers/LayerRecords.h"
#include "layers/text/GlyphEngine.h"

namespace text {

// Mask colours: full coverage, and half coverage (alpha 128 over black).
inline constexpr QRgb kWhite = 0xffffffff;
inline constexpr QRgb kHalfWhite = 0x80ffffff;

// Spacing and scale from the record, upright.
inline void ConfigureEngine(GlyphEngine& engine, const TMyTEXT_LAYER& state) {
    engine.SetSpacing(state.CharSpacing);
    engine.SetScale(state.ScaleX / 100.0, state.ScaleY / 100.0);
    engine.SetAngle(0);
}

// Where a line of width wk starts inside a block w wide (integer halving
// when centred). Only lines narrower than the block move.
inline int AlignmentOffset(const TMyTEXT_LAYER& state, int w, int wk) {
    int offset = 0;
    if (state.AlignRight && wk < w) offset += w - wk;
    if (state.AlignCenter && wk < w) offset += (w - wk) / 2;
    return offset;
}

// The alignment offset of a line, measured upright.
inline int LineAlignment(GlyphEngine& engine, const TMyTEXT_LAYER& state, int w,
                         const QString& line) {
    if (state.AlignLeft) return 0;
    const int angle = engine.Angle();
    engine.SetAngle(0);
    const int wk = engine.MeasureWidth(line);
    engine.SetAngle(angle);
    return AlignmentOffset(state, w, wk);
}

inline int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The polyline turned counter-clockwise about `origin`, point by point in
// 16.16 as every turned point of a layer is.
inline QPolygonF TurnedAbout(const QPolygonF& path, QPointF origin, double degrees) {
    const TFixedPoint o{FloatToFixed(origin.x()), FloatToFixed(origin.y())};
    QPolygonF out;
    out.reserve(path.size());
    for (const QPointF& p : path) {
        const TFixedPoint q = RotatePoint({FloatToFixed(p.x()), FloatToFixed(p.y())}, o, degrees);
        out.append(QPointF(FixedToFloat(q.X), FixedToFloat(q.Y)));
    }
    return out;
}

}  // namespace text
