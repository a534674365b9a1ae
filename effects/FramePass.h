#pragma once
// The frame pass: the one routine through which every video frame gets its
// watermark and effects, in the preview player and in a conversion alike,
// so the preview shows what the output will contain.

#include <QImage>
#include <cstdint>

#include "effects/ApplyEffects.h"
#include "layers/WatermarkLayers.h"

enum class FramePassPath {
    Player,   // skips the effects while the effect filter is busy
    Encoder,  // always applies the effects
};

// Draws the enabled layers from the last index up to index 0 (the top) at
// the frame's presentation time `time` (microseconds), then applies the
// effects. The frame keeps its size; only its pixels change.
void RunFramePass(QImage& frame, int64_t time, WatermarkLayers& layers, EffectContext& effects,
                  FramePassPath path);
// Its first half: the layers alone.
void DrawLayers(QImage& frame, int64_t time, WatermarkLayers& layers);
