#pragma once
// The watermark of a conversion: a private deep copy of the layers and the
// effect settings, taken when the run starts, drawn into every decoded frame
// on the encoder's worker thread through the encoder path of the frame pass.

#include "effects/EffectSettings.h"
#include "layers/WatermarkLayers.h"
#include "media/Encoder.h"

struct WatermarkHook {
    VideoInputHook draw;
    // After a draw: the parts of the frame the layers may have changed,
    // from the bounds each layer wrote back, widened by what a layer draws
    // beyond them (shadow, outline, glyph overhang, pen and arrow heads).
    // Nothing (the whole frame) while an effect is on or for placements
    // that may reach anywhere (tiles, scrolling, text on an ellipse,
    // turned shapes).
    HookChangedAreas changedAreas;
    // With effects on (and no old film): the layers and the effects as two
    // halves, for pictures kept in YUV. The result is the same.
    SplitFramePass split;
};

class OldFilm;

// A hook over copies of `layers` and `effects`; later changes to either do
// not reach it. The copies live as long as the hook (and its copies); the
// old-film effect draws from `film`, which must outlive the hook.
WatermarkHook MakeWatermarkPass(const WatermarkLayers& layers, const EffectSettings& effects,
                                OldFilm& film);

// The drawing part alone.
VideoInputHook MakeWatermarkHook(const WatermarkLayers& layers, const EffectSettings& effects,
                                 OldFilm& film);
