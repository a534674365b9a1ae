#include "effects/ApplyEffects.h"

#include <algorithm>
#include <thread>

#include "effects/EffectBands.h"

EffectContext::EffectContext() = default;
EffectContext::~EffectContext() = default;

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

EffectBands& BandsOf(EffectContext& context) {
    const int count = context.bandCount > 0
                          ? context.bandCount
                          : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    if (!context.bands || context.bands->Count() != count)
        context.bands = std::make_unique<EffectBands>(count);
    return *context.bands;
}

bool ReadsDirectly(const QImage& image) {
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
}

bool WritesDirectly(const QImage& image) {
    return ReadsDirectly(image) || image.format() == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

void ApplyEffects(QImage& frame, bool toFrame, EffectContext& context) {
    BusyMark busy(context);
    // A snapshot: the whole frame is filtered with one set of values.
    const EffectSettings settings = context.settings ? *context.settings : EffectSettings{};

    // All off: the frame would come out unchanged, so skip the two copies.
    if (toFrame && settings == EffectSettings{}) return;

    WorkBitmap oldFilm;
    // The old-film strength runs from 1 to 10; only a positive one has a
    // picture of its own to start from.
    if (settings.OldFilm > 0 && context.oldFilm) oldFilm = context.oldFilm(frame);
    // Without an old-film picture (no hook, or none it could make) the
    // chain starts from the frame.
    QImage converted;
    const QImage* source = nullptr;
    if (oldFilm.IsEmpty() && !frame.isNull()) {
        if (!ReadsDirectly(frame)) converted = frame.convertToFormat(QImage::Format_RGB32);
        source = converted.isNull() ? &frame : &converted;
    }
    if (!source && oldFilm.IsEmpty()) {
        if (!toFrame && context.previewSink) context.previewSink(WorkBitmap());
        return;
    }

    EffectBands& bands = BandsOf(context);
    const ChainPlan& plan = bands.Plan(settings);
    const uint64_t seed = FrameSeed(plan, context.noise);
    const QSize size = source ? source->size() : QSize(oldFilm.Width(), oldFilm.Height());
    // The result goes straight into a 32-bit frame of the same size; any
    // other frame gets it copied.
    QImage* target = toFrame && WritesDirectly(frame) && size == frame.size() ? &frame : nullptr;
    const WorkBitmap* result = bands.Run(plan, source, source ? nullptr : &oldFilm, seed, target);

    if (target) return;
    if (toFrame) {
        result->CopyTo(frame);
    } else if (context.previewSink) {
        context.previewSink(*result);
    }
}

bool RunsOnRows(const EffectSettings& settings) {
    return settings.OldFilm <= 0;
}

void ApplyEffectsToRows(int w, int h, int blockRows, const media::PictureRowReader& read,
                        const media::PictureBlockWriter& write, EffectContext& context) {
    BusyMark busy(context);
    const EffectSettings settings = context.settings ? *context.settings : EffectSettings{};
    EffectBands& bands = BandsOf(context);
    const ChainPlan& plan = bands.Plan(settings);
    bands.RunRows(plan, w, h, blockRows, read, write, FrameSeed(plan, context.noise));
}
