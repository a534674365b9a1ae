#pragma once
// The watermark of a conversion: a private deep copy of the layers and the
// effect settings, taken when the run starts, drawn into every decoded frame
// on the encoder's worker thread through the encoder path of the frame pass.

#include "effects/EffectSettings.h"
#include "layers/WatermarkLayers.h"
#include "media/Encoder.h"

// A hook over copies of `layers` and `effects`; later changes to either do
// not reach it. The copies live as long as the hook (and its copies).
VideoInputHook MakeWatermarkHook(const WatermarkLayers& layers, const EffectSettings& effects);
