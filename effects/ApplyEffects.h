#pragma once
// The effect filter: mirror, flip and the nine adjustable effects, run on a
// working copy of the frame in a fixed order.

#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "effects/EffectSettings.h"
#include "layers/WorkBitmap.h"
#include "media/PictureRows.h"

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

// Makes the old-film picture of a frame (scratches, specks, film grain);
// InstallOldFilmHook (effects/OldFilm.h) connects a context to an old-film
// state. With none the chain starts from the frame itself and only the
// final desaturation of the old-film strength runs.
using OldFilmHook = std::function<WorkBitmap(const QImage& frame)>;

class EffectBands;

// Receiver of results computed with toFrame == false (the effect window's
// right-hand picture).
using EffectPreviewSink = std::function<void(const WorkBitmap& result)>;

// Everything an effect run needs besides the frame. The main window owns
// the context of the user-interface thread (over its document's settings,
// marking `busy` while its filter runs); a conversion and the batch command
// own contexts of their own over their private copies of the settings.
// Each context runs its chain on threads of its own (EffectBands), made by
// the thread that filters its first frame, so they work at its priority.
struct EffectContext {
    EffectContext();
    ~EffectContext();
    EffectContext(const EffectContext&) = delete;
    EffectContext& operator=(const EffectContext&) = delete;

    const EffectSettings* settings = nullptr;
    NoiseSource noise;
    OldFilmHook oldFilm;
    EffectPreviewSink previewSink;
    // Whether the filter marks `busy` while it runs: only the context of
    // the user-interface thread does, and its player frame pass skips the
    // effects while it is set.
    bool marksBusy = false;
    std::atomic<bool> busy{false};
    // How many row bands the chain runs on at once, the filtering thread
    // doing one: 0 for one per core.
    int bandCount = 0;
    // The bands' threads and working planes, kept from frame to frame.
    std::unique_ptr<EffectBands> bands;
};

// Runs the effect chain on E in place, in the fixed order: mirror, flip,
// brightness, contrast, saturation, mosaic, blur, sharpen, emboss, noise,
// old-film desaturation. Each step runs only when its setting is non-zero.
// One band, on the calling thread; the frame's noise is seeded from the
// next numbers of `noise`.
void RunEffectChain(WorkBitmap& e, const EffectSettings& settings, NoiseSource& noise);

// The effect filter of the frame pass. With toFrame the result replaces the
// frame's pixels; otherwise the frame is left alone and the result goes to
// the context's preview sink. Marks the context busy while it runs when it
// is asked to.
void ApplyEffects(QImage& frame, bool toFrame, EffectContext& context);

// Whether `settings` can run on a picture streamed as rows: all but the
// old-film picture, which is made from the whole frame.
bool RunsOnRows(const EffectSettings& settings);
// The effect filter of a conversion on a `w` x `h` picture streamed as rows
// (media/PictureRows.h): every row read once and written once, the result
// the one ApplyEffects gives for the same pixels in an RGB32 frame.
void ApplyEffectsToRows(int w, int h, int blockRows, const media::PictureRowReader& read,
                        const media::PictureBlockWriter& write, EffectContext& context);
