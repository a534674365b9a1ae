#include "conversion/WatermarkPass.h"

#include <memory>

#include "effects/FramePass.h"
#include "effects/OldFilm.h"

namespace {

struct WatermarkCopy {
    WatermarkLayers layers;
    EffectSettings effects;
    EffectContext context;  // its own noise; does not mark the filter busy
};

}  // namespace

VideoInputHook MakeWatermarkHook(const WatermarkLayers& layers, const EffectSettings& effects) {
    auto copy = std::make_shared<WatermarkCopy>();
    copy->layers = layers.Clone();
    copy->effects = effects;
    copy->context.settings = &copy->effects;
    InstallOldFilmHook(copy->context);
    return [copy](QImage& frame, int64_t time) {
        RunFramePass(frame, time, copy->layers, copy->context, FramePassPath::Encoder);
    };
}
