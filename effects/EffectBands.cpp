#include "effects/EffectBands.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "effects/RowKernels.h"

namespace {

// Blur and sharpen publish each row's progress in steps of this many pixels.
constexpr int kChunk = 256;
// Rows a lane makes of one stage at a time: the lanes meet once a batch
// rather than once a row, which keeps them going when one of them waits for
// a core on a busy machine.
constexpr int kBatch = 8;
// A batch holds whole blocks of rows that are written together.
static_assert(kBatch % 4 == 0);

// The part of a row stage after its first colour steps (which the first
// stage runs while it reads the row): the noise, then the colour steps
// after it.
void FinishStage(const RowStage& stage, uint8_t* row, int w, int y, uint64_t frameSeed) {
    if (stage.noise) effects::NoiseRow(row, w, stage.noise, frameSeed, y);
    stage.after.Apply(row, w);
}

void RunStage(const RowStage& stage, uint8_t* row, int w, int y, uint64_t frameSeed) {
    stage.before.Apply(row, w);
    FinishStage(stage, row, w, y, frameSeed);
}

}  // namespace

EffectBands::EffectBands(int bands)
    : bands_(std::max(1, bands)), scratch_(bands_), frameRows_(bands_) {}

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

std::pair<int, int> EffectBands::BandOf(int lane, int count, int align) const {
    const int units = (count + align - 1) / align;
    const auto at = [&](int k) {
        return std::min(count, static_cast<int>(int64_t{units} * k / bands_) * align);
    };
    return {at(lane), at(lane + 1)};
}

uint8_t* EffectBands::Scratch(int lane, int which) {
    return scratch_[lane].data() + scratch_[lane].size() / 3 * which;
}

uint8_t* EffectBands::FrameRow(int lane, int slot) {
    return frameRows_[lane].data() + frameRows_[lane].size() / 5 * slot;
}

void EffectBands::SizeScratch(int w) {
    for (std::vector<uint8_t>& rows : scratch_) rows.resize(size_t{3} * w * 3);
}

const WorkBitmap* EffectBands::Run(const ChainPlan& plan, const QImage* sourceFrame,
                                   const WorkBitmap* sourceBitmap, uint64_t frameSeed,
                                   QImage* frame) {
    const int w = sourceFrame ? sourceFrame->width() : sourceBitmap->Width();
    const int h = sourceFrame ? sourceFrame->height() : sourceBitmap->Height();
    if (w <= 0 || h <= 0) return frame ? nullptr : &result_;
    SizeScratch(w);
    // The preview's result, a whole picture.
    WorkBitmap* result = nullptr;
    if (!frame) {
        if (result_.Width() != w || result_.Height() != h) result_ = WorkBitmap(w, h);
        result = &result_;
    }

    // Rows are reached through base pointers taken here: the frame is
    // detached (made private) once, on this thread, before any lane writes.
    // A flipped stream writes rows of the frame before it has read their
    // mirror images: it then reads a copy, which detaching the frame makes.
    QImage original;
    if (plan.flip && !plan.steps.empty() && sourceFrame && sourceFrame == frame) {
        original = *frame;
        sourceFrame = &original;
    }
    uint8_t* frameBits = frame ? frame->bits() : nullptr;
    const qsizetype frameStride = frame ? frame->bytesPerLine() : 0;
    const uint8_t* sourceBits = sourceFrame ? sourceFrame->constBits() : nullptr;
    const qsizetype sourceStride = sourceFrame ? sourceFrame->bytesPerLine() : 0;

    // Source row sy into `out`, through the first stage's colour steps before
    // its noise and mirrored when the plan says so. The colour steps treat
    // each pixel alone, so they run before the mirror, on the way in.
    const RowReader readRow = [&](int sy, uint8_t* out, int lane) {
        uint8_t* target = plan.first.mirror ? Scratch(lane, 2) : out;
        if (sourceBits) {
            plan.first.before.ApplyFromFrame(sourceBits + sourceStride * sy, target, w);
        } else {
            std::memcpy(target, sourceBitmap->Row(sy), size_t{3} * w);
            plan.first.before.Apply(target, w);
        }
        if (plan.first.mirror) effects::MirrorRow(target, out, w);
    };
    const effects::RowKernels& kernels = effects::Kernels();
    const RowWriter writeRow = [&](int y, const uint8_t* row, int) {
        if (frameBits) {
            kernels.writeFrame(row, frameBits + frameStride * y, w);
        } else {
            std::memcpy(result->Row(y), row, size_t{3} * w);
        }
    };
    if (plan.steps.empty()) {
        RunRowStage(plan, readRow, writeRow, h, 1, true, frameSeed, w);
    } else {
        RunStream(plan, readRow, writeRow, w, h, frameSeed);
    }
    return result;
}

void EffectBands::RunRows(const ChainPlan& plan, int w, int h, int blockRows,
                          const media::PictureRowReader& read,
                          const media::PictureBlockWriter& write, uint64_t frameSeed) {
    if (w <= 0 || h <= 0) return;
    blockRows = std::clamp(blockRows, 1, 4);
    SizeScratch(w);
    for (std::vector<uint8_t>& rows : frameRows_) rows.resize(size_t{5} * 4 * w);
    const RowReader readRow = [&](int sy, uint8_t* out, int lane) {
        const uint8_t* source = read(sy, FrameRow(lane, 0));
        uint8_t* target = plan.first.mirror ? Scratch(lane, 2) : out;
        plan.first.before.ApplyFromFrame(source, target, w);
        if (plan.first.mirror) effects::MirrorRow(target, out, w);
    };
    // A lane gathers the rows of a block, which it makes in order (bands and
    // batches start on whole blocks), and hands them on together.
    const effects::RowKernels& kernels = effects::Kernels();
    const RowWriter writeRow = [&](int y, const uint8_t* row, int lane) {
        const int k = y % blockRows;
        kernels.writeFrame(row, FrameRow(lane, 1 + k), w);
        if (k + 1 < blockRows && y + 1 < h) return;
        const uint8_t* rows[4] = {FrameRow(lane, 1), FrameRow(lane, 2), FrameRow(lane, 3),
                                  FrameRow(lane, 4)};
        write(y - k, rows, k + 1);
    };
    if (plan.steps.empty()) {
        RunRowStage(plan, readRow, writeRow, h, blockRows, false, frameSeed, w);
    } else {
        RunStream(plan, readRow, writeRow, w, h, frameSeed);
    }
}

void EffectBands::RunRowStage(const ChainPlan& plan, const RowReader& readRow,
                              const RowWriter& writeRow, int h, int align, bool pairs,
                              uint64_t frameSeed, int w) {
    RunLanes([&](int lane) {
        uint8_t* a = Scratch(lane, 0);
        uint8_t* b = Scratch(lane, 1);
        if (!plan.flip || !pairs) {
            const auto [y0, y1] = BandOf(lane, h, align);
            for (int y = y0; y < y1; ++y) {
                readRow(plan.flip ? h - 1 - y : y, a, lane);
                FinishStage(plan.first, a, w, y, frameSeed);
                writeRow(y, a, lane);
            }
            return;
        }
        const auto [p0, p1] = BandOf(lane, (h + 1) / 2);
        for (int top = p0; top < p1; ++top) {
            const int bottom = h - 1 - top;
            readRow(bottom, a, lane);
            if (bottom != top) readRow(top, b, lane);
            FinishStage(plan.first, a, w, top, frameSeed);
            writeRow(top, a, lane);
            if (bottom == top) continue;
            FinishStage(plan.first, b, w, bottom, frameSeed);
            writeRow(bottom, b, lane);
        }
    });
}

namespace {

int RingRows(int needed) {
    int rows = 8;
    while (rows < needed) rows *= 2;
    return rows;
}

}  // namespace

// The steps run as one stream over the rows: task (k, b) makes the rows of
// batch b of stage k (0 reads the source, 1 .. K are the neighbourhood
// steps, K + 1 writes the result). Stage k reads its input up to `ahead`
// rows below the row it makes, so its batches are handed out enough batches
// after those of the stage before: task (k, b) has the place b + shift[k]
// in the order, and every task it waits for has an earlier place (or is
// itself, for a row it has made). Lanes take tasks in that
// order, so the earliest unfinished task can always go on. Each stage keeps
// only a ring of recent rows, small enough to stay in the cache while the
// stages after it read them.
void EffectBands::RunStream(const ChainPlan& plan, const RowReader& readRow,
                            const RowWriter& writeRow, int w, int h, uint64_t frameSeed) {
    const int stepCount = static_cast<int>(plan.steps.size());
    const int stages = stepCount + 2;
    struct Stage {
        int ahead = 0;   // input rows read below the row made
        int behind = 0;  // input rows read above it
        int reach = 0;   // rows of its own output read above it
        int shift = 0;
    };
    std::vector<Stage> stage(stages);
    for (int k = 1; k <= stepCount; ++k) {
        const NeighbourStep& step = plan.steps[k - 1];
        Stage& s = stage[k];
        if (step.kind == NeighbourStep::Mosaic) {
            s.ahead = (step.value + 1) / 2;
            s.behind = std::max(0, step.value - 1 - s.ahead);
        } else if (step.kind == NeighbourStep::Emboss) {
            s.ahead = 1;
        } else {
            s.ahead = step.value;
            s.reach = step.value;
        }
    }
    for (int k = 1; k < stages; ++k)
        stage[k].shift = stage[k - 1].shift + (stage[k].ahead + kBatch - 1) / kBatch;

    // The rings: stage k's rows must outlast the reads of stage k + 1 and
    // its own, with room for each lane to work a row or two ahead.
    rings_.resize(stepCount + 1);
    std::vector<PlaneRowsRing> rows;
    for (int k = 0; k <= stepCount; ++k) {
        const Stage& next = stage[k + 1];
        const int needed = kBatch * ((next.ahead + next.behind + kBatch - 1) / kBatch + 3) +
                           stage[k].reach + kBatch * bands_;
        const int ring = RingRows(needed);
        const int held = ring >= h ? h : ring;
        rings_[k].resize(size_t{3} * w * held);
        rows.push_back({effects::PlaneRows(rings_[k].data(), w, h, ring >= h ? -1 : ring - 1),
                        ring >= h ? 0 : ring});
    }

    const size_t cells = size_t(stages) * h;
    if (progressCells_ < cells) {
        progress_ = std::make_unique<std::atomic<int>[]>(cells);
        progressCells_ = cells;
    }
    for (size_t i = 0; i < cells; ++i) progress_[i].store(0, std::memory_order_relaxed);
    nextTask_.store(0, std::memory_order_relaxed);
    auto waitRows = [&](int k, int first, int last, int columns) {
        for (int y = std::max(first, 0); y <= std::min(last, h - 1); ++y)
            WaitFor(k * h + y, columns);
    };
    // Before stage k writes row y over the ring slot of row y - ring, the
    // readers of that row are done with it: the rows of stage k + 1 that
    // read it as a row below or above their own, and its own rows below.
    auto slotFree = [&](int k, int y) {
        const int ring = rows[k].ring;
        if (ring == 0 || y < ring) return;
        const int old = y - ring;
        waitRows(k + 1, old - stage[k + 1].ahead, old + stage[k + 1].behind, w);
        waitRows(k, old + 1, old + stage[k].reach, w);
    };

    // Row y of stage k.
    auto makeRow = [&](int k, int y, int lane) {
        const int cell = k * h + y;
        if (k == 0) {
            slotFree(0, y);
            uint8_t* row = rows[0].rows.Row(y);
            readRow(plan.flip ? h - 1 - y : y, row, lane);
            FinishStage(plan.first, row, w, y, frameSeed);
            Publish(cell, w);
            return;
        }
        const effects::PlaneRows& in = rows[k - 1].rows;
        if (k == stages - 1) {
            WaitFor((k - 1) * h + y, w);
            const uint8_t* row = in.Row(y);
            if (!plan.last.IsEmpty()) {
                uint8_t* a = Scratch(lane, 0);
                std::memcpy(a, row, size_t{3} * w);
                RunStage(plan.last, a, w, y, frameSeed);
                row = a;
            }
            writeRow(y, row, lane);
            Publish(cell, w);
            return;
        }
        const NeighbourStep& step = plan.steps[k - 1];
        const effects::PlaneRows& out = rows[k].rows;
        if (step.kind == NeighbourStep::Mosaic) {
            const int n = step.value;
            const int sample = std::min(y - y % n + stage[k].ahead, h - 1);
            waitRows(k - 1, std::min(sample, y), std::max(sample, y), w);
        } else {
            waitRows(k - 1, y, y + stage[k].ahead, w);
        }
        slotFree(k, y);
        if (step.kind == NeighbourStep::Mosaic || step.kind == NeighbourStep::Emboss) {
            if (step.kind == NeighbourStep::Mosaic) {
                effects::MosaicRows(in, out, step.value, y, y + 1);
            } else {
                effects::EmbossRows(in, out, y, y + 1);
            }
            Publish(cell, w);
            return;
        }
        // Blur and sharpen read their own rows above: a row's pixels are
        // made only as far as the row they read is done (a wavefront).
        const int reach = step.value;
        const int dependency = effects::DependencyRow(y, reach);
        for (int x0 = 0; x0 < w; x0 += kChunk) {
            const int x1 = std::min(x0 + kChunk, w);
            if (dependency >= 0) WaitFor(k * h + dependency, std::min(x1 + reach, w));
            if (step.kind == NeighbourStep::BlurPass) {
                effects::BlurPixels(in, out, reach, y, x0, x1);
            } else {
                effects::SharpenPixels(in, out, reach, y, x0, x1);
            }
            Publish(cell, x1);
        }
    };

    const int batches = (h + kBatch - 1) / kBatch;
    const int64_t tasks = int64_t{stages} * (batches + stage[stages - 1].shift);
    RunLanes([&](int lane) {
        for (int64_t t = nextTask_.fetch_add(1); t < tasks; t = nextTask_.fetch_add(1)) {
            const int k = static_cast<int>(t % stages);
            const int batch = static_cast<int>(t / stages) - stage[k].shift;
            if (batch < 0 || batch >= batches) continue;
            for (int y = batch * kBatch; y < std::min(h, (batch + 1) * kBatch); ++y)
                makeRow(k, y, lane);
        }
    });
}

// The waiter count and the progress are both sequentially consistent, so a
// lane that goes to sleep is either seen by the publisher or sees its value.
void EffectBands::WaitFor(int cell, int columns) {
    // One lane makes the rows in an order in which each is made before it
    // is read, so it has nothing to wait for, and nothing to publish: the
    // ordered stores would only hold up its stream of rows.
    if (bands_ == 1) return;
    std::atomic<int>& done = progress_[cell];
    if (done.load(std::memory_order_acquire) >= columns) return;
    waiters_.fetch_add(1);
    for (int v = done.load(); v < columns; v = done.load()) done.wait(v);
    waiters_.fetch_sub(1);
}

void EffectBands::Publish(int cell, int columns) {
    if (bands_ == 1) return;
    progress_[cell].store(columns);
    if (waiters_.load() > 0) progress_[cell].notify_all();
}
