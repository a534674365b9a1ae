#pragma once
// The effect chain as it runs on a frame: a plan made from the settings, and
// the bands that carry it out over the frame's rows in parallel.
//
// A plan has three parts. The first row stage (mirror, brightness, contrast,
// saturation; flip chooses the row it reads) works on each row alone and is
// done while the frame is read into 24 bits. The neighbourhood steps
// (mosaic, blur passes, sharpen, emboss) each read the rows of the stage
// before and write rows of their own. The last row stage (noise, old-film
// fade) is done while the result is written back. Without neighbourhood
// steps the two row stages are one, and each row is read and written once.

#include <QImage>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/ApplyEffects.h"
#include "effects/EffectSettings.h"
#include "effects/EffectSteps.h"
#include "effects/EffectWorkers.h"
#include "layers/WorkBitmap.h"
#include "media/PictureRows.h"

struct RowStage {
    bool mirror = false;
    effects::ToneProgram before;  // before the noise
    int noise = 0;
    effects::ToneProgram after;  // after the noise

    bool IsEmpty() const { return !mirror && before.IsEmpty() && noise == 0 && after.IsEmpty(); }
};

struct NeighbourStep {
    enum Kind { Mosaic, BlurPass, Sharpen, Emboss } kind;
    int value;  // block size, radius, distance; unused for emboss
};

struct ChainPlan {
    bool flip = false;
    RowStage first;
    std::vector<NeighbourStep> steps;
    RowStage last;  // used only after neighbourhood steps

    bool IsEmpty() const { return !flip && first.IsEmpty() && steps.empty(); }
};

// The plan of the chain for `settings`, each limited to its range (EffectChain.cpp).
ChainPlan PlanEffectChain(const EffectSettings& settings);

// The seed of one frame's noise, the next number of the context's source
// (0, and the source left as it is, when the plan has no noise). Each row's
// noise is seeded from it and the row's index.
uint64_t FrameSeed(const ChainPlan& plan, NoiseSource& noise);

// The working planes and threads of one effect context, kept from frame to
// frame. Single caller at a time.
class EffectBands {
  public:
    // `bands` lanes (at least 1); the threads are made on the first frame.
    explicit EffectBands(int bands);
    ~EffectBands();

    int Count() const { return bands_; }

    // The plan for `settings`, kept while they stay the same.
    const ChainPlan& Plan(const EffectSettings& settings);

    // Runs `plan` on `source`, a frame in RGB32 or ARGB32 or a 24-bit bitmap
    // of that size (the old-film picture). `frameSeed` seeds the noise.
    // With `frame` (RGB32, ARGB32 or ARGB32_Premultiplied, may be the
    // source) the result replaces its pixels with an opaque alpha and
    // nullptr is returned; without, the result is returned, valid until the
    // next run.
    const WorkBitmap* Run(const ChainPlan& plan, const QImage* sourceFrame,
                          const WorkBitmap* sourceBitmap, uint64_t frameSeed, QImage* frame);
    // Runs `plan` on a `w` x `h` picture streamed as rows: each source row
    // is read once through `read` and each result row handed to `write`
    // once, in blocks of `blockRows` (1, 2 or 4) that one lane makes in
    // order. The result is the one Run gives for the same pixels in a frame;
    // `write` must not change what `read` gives (a flipped picture reads
    // rows that were written long before).
    void RunRows(const ChainPlan& plan, int w, int h, int blockRows,
                 const media::PictureRowReader& read, const media::PictureBlockWriter& write,
                 uint64_t frameSeed);

  private:
    // Source row sy, through the first stage's colour steps before its
    // noise and mirrored when the plan says so, into `out`, on `lane`.
    using RowReader = std::function<void(int sy, uint8_t* out, int lane)>;
    // Result row y (24 bits) to where it goes, on `lane`.
    using RowWriter = std::function<void(int y, const uint8_t* row, int lane)>;
    struct PlaneRowsRing {
        effects::PlaneRows rows;
        int ring;  // rows in the ring; 0 when it holds the whole plane
    };

    // The neighbourhood steps' stream over the rows.
    void RunStream(const ChainPlan& plan, const RowReader& readRow, const RowWriter& writeRow,
                   int w, int h, uint64_t frameSeed);
    // The plan without neighbourhood steps: each row read, finished and
    // written. With `pairs`, a flipped plan takes rows in pairs (a row and
    // its mirror image), so a lane writes only rows it has read itself.
    void RunRowStage(const ChainPlan& plan, const RowReader& readRow, const RowWriter& writeRow,
                     int h, int align, bool pairs, uint64_t frameSeed, int w);
    void RunLanes(const std::function<void(int lane)>& job);
    // Rows [first, end) of band `lane` out of `count` rows, each band but the
    // last a multiple of `align` rows.
    std::pair<int, int> BandOf(int lane, int count, int align = 1) const;
    // Rows of 32-bit pixels of the picture's width: the first stage's source
    // row (slot 0) and a block of result rows (slots 1 to 4) of each lane.
    uint8_t* FrameRow(int lane, int slot);
    void SizeScratch(int w);
    uint8_t* Scratch(int lane, int which);
    void WaitFor(int cell, int columns);
    void Publish(int cell, int columns);

    const int bands_;
    std::unique_ptr<ChainPlan> plan_;
    EffectSettings planSettings_;
    std::unique_ptr<EffectWorkers> workers_;
    WorkBitmap result_;                            // the preview's picture
    std::vector<std::vector<uint8_t>> rings_;      // each stage's recent rows
    std::vector<std::vector<uint8_t>> scratch_;    // three 24-bit rows per lane
    std::vector<std::vector<uint8_t>> frameRows_;  // five 32-bit rows per lane
    // How many pixels of each stage's rows are done (stage k's row y in
    // cell k * height + y), and how many lanes wait for one.
    std::unique_ptr<std::atomic<int>[]> progress_;
    size_t progressCells_ = 0;
    std::atomic<int64_t> nextTask_{0};
    std::atomic<int> waiters_{0};
};
