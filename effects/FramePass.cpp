/*
 * Draws a frame's enabled watermark layers, then applies its effects, on the same path for player
 * and encoder.
 */
#include "effects/FramePass.h"

void DrawLayers(QImage& frame, int64_t time, WatermarkLayers& layers) {
    for (int n = layers.Count() - 1; n >= 0; --n) {
        TLayer& layer = layers.At(n);
        if (layer.Enabled) layer.Render(frame, 1, time);
    }
}

void RunFramePass(QImage& frame, int64_t time, WatermarkLayers& layers, EffectContext& effects,
                  FramePassPath path) {
    DrawLayers(frame, time, layers);
    // The player leaves the frame without effects while the filter is busy.
    if (path == FramePassPath::Player && effects.busy.load()) return;
    ApplyEffects(frame, true, effects);
}
