#pragma once
// The effect filter: mirror, flip and the nine adjustable effects, run on a
// working copy of the frame in a fixed order.

#include <QImage>
#include <cstdint>
#include <functional>

#include "effects/EffectSettings.h"
#include "layers/WorkBitmap.h"

// Uniform random integers for the noise effect; seedable so that tests and
// benchmarks are repeatable (xoshiro128** generator).
class NoiseSource {
public:
    explicit NoiseSource(uint64_t seed = 0x5EED5EEDull);
    void Seed(uint64_t seed);
    // Uniform integer in 0..n-1 (n >= 1).
    uint32_t Below(uint32_t n);
    uint32_t Next();

private:
    uint32_t s_[4];
};

// Makes the old-film picture of a frame (scratches, specks, film grain).
// Installed by the old-film code; when none is installed the chain starts
// from the frame itself and only the final desaturation of the old-film
// strength runs.
using OldFilmHook = std::function<WorkBitmap(const QImage& frame)>;

// Where an effect run gets what it needs besides the frame. The frame pass
// of the user-interface thread uses DefaultEffectContext(); a conversion
// owns a context of its own on its worker thread, over its private copy of
// the settings.
struct EffectContext {
    const EffectSettings* settings = nullptr;
    NoiseSource noise;
    OldFilmHook oldFilm;
    // Only the user-interface thread's filter sets EffectFilterBusy.
    bool marksBusy = false;
};

// The context of the user-interface thread: the live GlobalEffectSettings(),
// marking EffectFilterBusy while it runs.
EffectContext& DefaultEffectContext();

// Runs the effect chain on E in place, in the fixed order: mirror, flip,
// brightness, contrast, saturation, mosaic, blur, sharpen, emboss, noise,
// old-film desaturation. Each step runs only when its setting is non-zero.
void RunEffectChain(WorkBitmap& e, const EffectSettings& settings, NoiseSource& noise);

// The effect filter of the frame pass. With toFrame the result replaces the
// frame's pixels; otherwise the frame is left alone and the result goes to
// the preview sink (the effect window's right-hand picture). Sets
// EffectFilterBusy while it runs.
void ApplyEffects(QImage& frame, bool toFrame, EffectContext& context);

// Receiver of results computed with toFrame == false.
using EffectPreviewSink = std::function<void(const WorkBitmap& result)>;
void SetEffectPreviewSink(EffectPreviewSink sink);
