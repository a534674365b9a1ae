#include "effects/EffectBands.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Blur and sharpen publish each row's progress in steps of this many pixels.
constexpr int kChunk = 256;

// 32-bit rows are 0xAARRGGBB words: little-endian bytes B, G, R, A.
void ReadFrameRow(const uint8_t* in, uint8_t* out, int w) {
    for (int x = 0; x < w; ++x, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

void WriteFrameRow(const uint8_t* in, uint8_t* out, int w) {
    for (int x = 0; x < w; ++x, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 0xff;
    }
}

void RunStage(const RowStage& stage, uint8_t* row, int w, int y, uint64_t frameSeed) {
    stage.before.Apply(row, w);
    if (stage.noise) effects::NoiseRow(row, w, stage.noise, frameSeed, y);
    stage.after.Apply(row, w);
}

}  // namespace

EffectBands::EffectBands(int bands) : bands_(std::max(1, bands)), scratch_(bands_) {}

EffectBands::~EffectBands() = default;

const ChainPlan& EffectBands::Plan(const EffectSettings& settings) {
    if (!plan_ || settings != planSettings_) {
        plan_ = std::make_unique<ChainPlan>(PlanEffectChain(settings));
        planSettings_ = settings;
    }
    return *plan_;
}

void EffectBands::RunLanes(const std::function<void(int lane)>& job) {
    if (bands_ == 1) {
        job(0);
        return;
    }
    // Made here, on the thread that runs the chain, so that the threads
    // start with its priority.
    if (!workers_) workers_ = std::make_unique<EffectWorkers>(bands_);
    workers_->Run(job);
}

std::pair<int, int> EffectBands::BandOf(int lane, int count) const {
    const auto at = [&](int k) { return static_cast<int>(int64_t{count} * k / bands_); };
    return {at(lane), at(lane + 1)};
}

uint8_t* EffectBands::Scratch(int lane, int which) {
    return scratch_[lane].data() + scratch_[lane].size() / 3 * which;
}

const WorkBitmap* EffectBands::Run(const ChainPlan& plan, const QImage* sourceFrame,
                                   const WorkBitmap* sourceBitmap, uint64_t frameSeed,
                                   QImage* frame) {
    const int w = sourceFrame ? sourceFrame->width() : sourceBitmap->Width();
    const int h = sourceFrame ? sourceFrame->height() : sourceBitmap->Height();
    if (w <= 0 || h <= 0) return frame ? nullptr : &planes_[0];
    for (std::vector<uint8_t>& rows : scratch_) rows.resize(size_t{3} * w * 3);
    auto plane = [&](int i) -> WorkBitmap& {
        if (planes_[i].Width() != w || planes_[i].Height() != h) planes_[i] = WorkBitmap(w, h);
        return planes_[i];
    };

    // Rows are reached through base pointers taken here: the frame is
    // detached (made private) once, on this thread, before any lane writes.
    uint8_t* frameBits = frame ? frame->bits() : nullptr;
    const qsizetype frameStride = frame ? frame->bytesPerLine() : 0;
    const uint8_t* sourceBits = sourceFrame ? sourceFrame->constBits() : nullptr;
    const qsizetype sourceStride = sourceFrame ? sourceFrame->bytesPerLine() : 0;

    // Source row sy, mirrored when the plan says so, into `out`.
    auto readRow = [&](int sy, uint8_t* out, uint8_t* spare) {
        const uint8_t* row;
        if (sourceBits) {
            uint8_t* target = plan.first.mirror ? spare : out;
            ReadFrameRow(sourceBits + sourceStride * sy, target, w);
            row = target;
        } else {
            row = sourceBitmap->Row(sy);
        }
        if (plan.first.mirror) {
            effects::MirrorRow(row, out, w);
        } else if (row != out) {
            std::memcpy(out, row, size_t{3} * w);
        }
    };

    if (plan.steps.empty()) {
        WorkBitmap* result = frame ? nullptr : &plane(0);
        auto writeRow = [&](int y, const uint8_t* row) {
            if (frameBits) {
                WriteFrameRow(row, frameBits + frameStride * y, w);
            } else {
                std::memcpy(result->Row(y), row, size_t{3} * w);
            }
        };
        RunLanes([&](int lane) {
            uint8_t* a = Scratch(lane, 0);
            uint8_t* b = Scratch(lane, 1);
            uint8_t* spare = Scratch(lane, 2);
            if (!plan.flip) {
                const auto [y0, y1] = BandOf(lane, h);
                for (int y = y0; y < y1; ++y) {
                    readRow(y, a, spare);
                    RunStage(plan.first, a, w, y, frameSeed);
                    writeRow(y, a);
                }
                return;
            }
            // Flipped, a band takes rows in pairs (y and its mirror image),
            // so it writes only rows it has read itself, also when the
            // source is the frame it writes.
            const auto [p0, p1] = BandOf(lane, (h + 1) / 2);
            for (int top = p0; top < p1; ++top) {
                const int bottom = h - 1 - top;
                readRow(bottom, a, spare);
                if (bottom != top) readRow(top, b, spare);
                RunStage(plan.first, a, w, top, frameSeed);
                writeRow(top, a);
                if (bottom == top) continue;
                RunStage(plan.first, b, w, bottom, frameSeed);
                writeRow(bottom, b);
            }
        });
        return result;
    }

    WorkBitmap* in = &plane(0);
    WorkBitmap* out = &plane(1);
    RunLanes([&](int lane) {
        const auto [y0, y1] = BandOf(lane, h);
        for (int y = y0; y < y1; ++y) {
            readRow(plan.flip ? h - 1 - y : y, in->Row(y), Scratch(lane, 2));
            RunStage(plan.first, in->Row(y), w, y, frameSeed);
        }
    });
    for (const NeighbourStep& step : plan.steps) {
        Neighbourhood(step, *in, *out);
        std::swap(in, out);
    }

    if (!frame) {
        if (!plan.last.IsEmpty()) {
            RunLanes([&](int lane) {
                const auto [y0, y1] = BandOf(lane, h);
                for (int y = y0; y < y1; ++y) RunStage(plan.last, in->Row(y), w, y, frameSeed);
            });
        }
        return in;
    }
    RunLanes([&](int lane) {
        const auto [y0, y1] = BandOf(lane, h);
        uint8_t* a = Scratch(lane, 0);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = in->Row(y);
            if (!plan.last.IsEmpty()) {
                std::memcpy(a, row, size_t{3} * w);
                RunStage(plan.last, a, w, y, frameSeed);
                row = a;
            }
            WriteFrameRow(row, frameBits + frameStride * y, w);
        }
    });
    return nullptr;
}

void EffectBands::Neighbourhood(const NeighbourStep& step, const WorkBitmap& in, WorkBitmap& out) {
    const int h = in.Height();
    const int w = in.Width();
    if (step.kind == NeighbourStep::Mosaic || step.kind == NeighbourStep::Emboss) {
        RunLanes([&](int lane) {
            const auto [y0, y1] = BandOf(lane, h);
            if (step.kind == NeighbourStep::Mosaic) {
                effects::MosaicRows(in, out, step.value, y0, y1);
            } else {
                effects::EmbossRows(in, out, y0, y1);
            }
        });
        return;
    }

    // Blur and sharpen read rows they have made themselves, so the rows go
    // to the lanes one at a time, top down, and a row's pixels are made only
    // as far as the row they read is done (a wavefront).
    if (progressRows_ < h) {
        progress_ = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(h));
        progressRows_ = h;
    }
    for (int y = 0; y < h; ++y) progress_[y].store(0, std::memory_order_relaxed);
    nextRow_.store(0, std::memory_order_relaxed);
    const int reach = step.value;
    const bool blur = step.kind == NeighbourStep::BlurPass;
    RunLanes([&](int) {
        for (int y = nextRow_.fetch_add(1); y < h; y = nextRow_.fetch_add(1)) {
            const int dependency = effects::DependencyRow(y, reach);
            for (int x0 = 0; x0 < w; x0 += kChunk) {
                const int x1 = std::min(x0 + kChunk, w);
                if (dependency >= 0) WaitFor(dependency, std::min(x1 + reach, w));
                if (blur) {
                    effects::BlurPixels(in, out, reach, y, x0, x1);
                } else {
                    effects::SharpenPixels(in, out, reach, y, x0, x1);
                }
                Publish(y, x1);
            }
        }
    });
}

// The waiter count and the progress are both sequentially consistent, so a
// lane that goes to sleep is either seen by the publisher or sees its value.
void EffectBands::WaitFor(int row, int columns) {
    std::atomic<int>& done = progress_[row];
    if (done.load(std::memory_order_acquire) >= columns) return;
    waiters_.fetch_add(1);
    for (int v = done.load(); v < columns; v = done.load()) done.wait(v);
    waiters_.fetch_sub(1);
}

void EffectBands::Publish(int row, int columns) {
    progress_[row].store(columns);
    if (waiters_.load() > 0) progress_[row].notify_all();
}
