#include "effects/ApplyEffects.h"

namespace {

// Marks the context busy for the length of one filter run, also when an
// effect or the old-film picture throws.
class BusyMark {
  public:
    explicit BusyMark(EffectContext& context) : context_(context) {
        if (context_.marksBusy) context_.busy = true;
    }
    ~BusyMark() {
        if (context_.marksBusy) context_.busy = false;
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

  private:
    EffectContext& context_;
};

}  // namespace

void ApplyEffects(QImage& frame, bool toFrame, EffectContext& context) {
    BusyMark busy(context);
    // A snapshot: the whole frame is filtered with one set of values.
    const EffectSettings settings = context.settings ? *context.settings : EffectSettings{};

    // All off: the frame would come out unchanged, so skip the two copies.
    if (toFrame && settings == EffectSettings{}) return;

    WorkBitmap e;
    // The old-film strength runs from 1 to 10; only a positive one has a
    // picture of its own to start from.
    if (settings.OldFilm > 0 && context.oldFilm) e = context.oldFilm(frame);
    // Without an old-film picture (no hook, or none it could make) the
    // chain starts from the frame.
    if (e.IsEmpty()) e = WorkBitmap(frame);

    RunEffectChain(e, settings, context.noise);

    if (toFrame) {
        e.CopyTo(frame);
    } else if (context.previewSink) {
        context.previewSink(e);
    }
}
