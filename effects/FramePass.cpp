#include "effects/FramePass.h"

void RunFramePass(QImage& frame, int64_t time, WatermarkLayers& layers, EffectContext& effects,
                  FramePassPath path) {
    for (int n = layers.Count() - 1; n >= 0; --n) {
        TLayer& layer = layers.At(n);
        if (layer.Enabled) layer.Render(frame, 1, time);
    }
    if (path == FramePassPath::Player && effects.busy.load()) return;
    ApplyEffects(frame, true, effects);
}
