#include "effects/ApplyEffects.h"

#include <utility>

namespace {

EffectPreviewSink& PreviewSink() {
    static EffectPreviewSink sink;
    return sink;
}

// Holds EffectFilterBusy for the length of one filter run, also when an
// effect or the old-film picture throws.
class BusyMark {
  public:
    explicit BusyMark(bool marks) : marks_(marks) {
        if (marks_) EffectFilterBusy = true;
    }
    ~BusyMark() {
        if (marks_) EffectFilterBusy = false;
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

  private:
    bool marks_;
};

}  // namespace

EffectContext& DefaultEffectContext() {
    static EffectContext context = [] {
        EffectContext c;
        c.settings = &GlobalEffectSettings();
        c.marksBusy = true;
        return c;
    }();
    return context;
}

void SetEffectPreviewSink(EffectPreviewSink sink) {
    PreviewSink() = std::move(sink);
}

void ApplyEffects(QImage& frame, bool toFrame, EffectContext& context) {
    BusyMark busy(context.marksBusy);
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
    } else if (const EffectPreviewSink& sink = PreviewSink()) {
        sink(e);
    }
}
