#include "conversion/WatermarkPass.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "effects/FramePass.h"
#include "effects/OldFilm.h"
#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

namespace {

struct WatermarkCopy {
    WatermarkLayers layers;
    EffectSettings effects;
    EffectContext context;  // its own noise; does not mark the filter busy
    QSize frameSize;
};

// Widened in 64 bits and held to what a QRect holds: a layer not drawn yet
// (before its first key) still has the bounds its template gave it, any
// 32-bit values.
constexpr int64_t kFarOff = int64_t{1} << 30;

QRect FromBounds(int32_t left, int32_t top, int32_t right, int32_t bottom, int margin) {
    const auto held = [](int64_t v) { return static_cast<int>(std::clamp(v, -kFarOff, kFarOff)); };
    return QRect(QPoint(held(int64_t{std::min(left, right)} - margin),
                        held(int64_t{std::min(top, bottom)} - margin)),
                 QPoint(held(int64_t{std::max(left, right)} + margin),
                        held(int64_t{std::max(top, bottom)} + margin)));
}

// Where a layer drew in its last render; nothing when it cannot be told.
std::optional<QRect> LayerArea(const TLayer& layer) {
    switch (layer.Kind()) {
        case LayerKind::Text:
            // Exactly where it wrote; nothing for tiles and scrolling.
            return static_cast<const TTextLayer&>(layer).LastDrawnArea();
        case LayerKind::Image: {
            const auto& s = static_cast<const TImageLayer&>(layer).State;
            if (s.TileMode) return std::nullopt;
            return FromBounds(s.BoundsLeft, s.BoundsTop, s.BoundsRight, s.BoundsBottom, 4);
        }
        case LayerKind::Sign: {
            const auto& s = static_cast<const TSignLayer&>(layer).State;
            if (s.Angle != 0 || s.AppliedAngle != 0 || s.Points.empty()) return std::nullopt;
            double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
            for (const TFixedPoint& p : s.Points) {
                left = std::min(left, p.X / 65536.0);
                right = std::max(right, p.X / 65536.0);
                top = std::min(top, p.Y / 65536.0);
                bottom = std::max(bottom, p.Y / 65536.0);
            }
            const int reach = 2 * std::abs(s.LineWidth) +
                              (s.ArrowHead ? 2 * std::clamp(s.ArrowSize, 1, 50) : 0) + 8;
            return QRect(QPoint(static_cast<int>(std::floor(left)),
                                static_cast<int>(std::floor(top))),
                         QPoint(static_cast<int>(std::ceil(right)),
                                static_cast<int>(std::ceil(bottom))))
                .adjusted(-reach, -reach, reach, reach);
        }
    }
    return std::nullopt;
}

// A conversion's decoding and encoding already keep about two cores busy;
// the effect chain takes half of them for its bands. More bands on a
// machine whose cores are all taken only add the bands' meeting and their
// rows' trips between the cores' caches: on two cores a conversion with
// effects runs about 8 % faster on one band than on two.
int ConversionBands() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2);
}

std::shared_ptr<WatermarkCopy> CopyOf(const WatermarkLayers& layers, const EffectSettings& effects,
                                      OldFilm& film) {
    auto copy = std::make_shared<WatermarkCopy>();
    copy->layers = layers.Clone();
    copy->effects = effects;
    copy->context.settings = &copy->effects;
    copy->context.bandCount = ConversionBands();
    InstallOldFilmHook(copy->context, film);
    return copy;
}

}  // namespace

WatermarkHook MakeWatermarkPass(const WatermarkLayers& layers, const EffectSettings& effects,
                                OldFilm& film) {
    WatermarkHook hook;
    // Nothing to draw: no hook, so a conversion has no drawing stage and
    // hands the decoded pictures straight to the encoder.
    bool anyLayer = false;
    for (int i = 0; i < layers.Count() && !anyLayer; ++i) anyLayer = layers.At(i).Enabled != 0;
    if (!anyLayer && effects == EffectSettings{}) return hook;
    auto copy = CopyOf(layers, effects, film);
    hook.draw = [copy](QImage& frame, int64_t time) {
        copy->frameSize = frame.size();
        RunFramePass(frame, time, copy->layers, copy->context, FramePassPath::Encoder);
    };
    const auto layerAreas = [copy]() -> std::optional<std::vector<QRect>> {
        const QRect frame(QPoint(0, 0), copy->frameSize);
        std::vector<QRect> areas;
        for (int i = 0; i < copy->layers.Count(); ++i) {
            const TLayer& layer = copy->layers.At(i);
            if (!layer.Enabled) continue;
            const std::optional<QRect> area = LayerArea(layer);
            if (!area) return std::nullopt;
            const QRect inside = area->intersected(frame);
            if (!inside.isEmpty()) areas.push_back(inside);
        }
        return areas;
    };
    hook.changedAreas = [copy, layerAreas]() -> std::optional<std::vector<QRect>> {
        if (!(copy->effects == EffectSettings{})) return std::nullopt;
        return layerAreas();
    };
    if (!(effects == EffectSettings{}) && RunsOnRows(effects)) {
        hook.split.layers = [copy](QImage& frame, int64_t time) {
            copy->frameSize = frame.size();
            DrawLayers(frame, time, copy->layers);
        };
        hook.split.layerAreas = layerAreas;
        hook.split.effects = [copy](int w, int h, int blockRows,
                                    const media::PictureRowReader& read,
                                    const media::PictureBlockWriter& write) {
            ApplyEffectsToRows(w, h, blockRows, read, write, copy->context);
        };
    }
    return hook;
}

VideoInputHook MakeWatermarkHook(const WatermarkLayers& layers, const EffectSettings& effects,
                                 OldFilm& film) {
    return MakeWatermarkPass(layers, effects, film).draw;
}
