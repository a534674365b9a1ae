#pragma once
// One conversion task from start to end: the planning that checks its
// settings against the FFmpeg build, and the run on the calling thread
// (with decoding and drawing threads of its own beside it).

#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "media/EncodeOptions.h"
#include "media/Encoder.h"

namespace encoding {

// What the task needs to know of its input, read when it is added.
struct InputFacts {
    QSize uprightSize;           // the picture as shown: coded size turned by the rotation
    int rotation = 0;            // display rotation, counter-clockwise degrees
    int sarNum = 0, sarDen = 1;  // sample aspect of the upright picture; 0 unknown
    int rateNum = 0, rateDen = 0;
    int64_t duration = -1;  // microseconds; -1 unknown
    bool hasAudio = false;
    int channels = 0;
    int sampleRate = 0;
};

// Reads the facts of an input; false with *error when it holds no video
// stream that can be decoded.
bool ReadInputFacts(const TInputOptions& input, InputFacts* facts, QString* error);

// Completes and checks the output settings: fills in the muxer, the codecs
// the container picks by default, the disc preset, a frame size and filter
// chain the encoder accepts; replaces encoders the FFmpeg build lacks is the
// profile builder's job, naming one that does not exist is an error here.
// The video and audio encoders are opened once with these settings, so a
// task that plans well also starts. False with *error otherwise.
bool PlanOutput(const InputFacts& facts, TOutputOptions* output, QString* error);

// Run control shared between the encoder and a running task.
struct RunControl {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false;
    // Returns when not paused (or stopping).
    void WaitWhilePaused();
};

struct RunCallbacks {
    // Every Encoder::kProgressIntervalMs: position and duration in microseconds.
    std::function<void(int64_t, int64_t)> progress;
    // Once the output file is created, with the name it got.
    std::function<void(const QString&)> outputCreated;
};

struct TaskResult {
    QString error;       // empty: finished, or stopped
    QString outputFile;  // the file left on disk; empty when none stays
};

struct TaskHook {
    VideoInputHook draw;
    HookChangedAreas changedAreas;
    SplitFramePass split;  // for pictures kept in YUV, when set
};

// How a task's threads run: their priority (see Encoder::SetPriority), and
// the cores the task counts as its own, which set the codecs' thread counts.
struct TaskThreads {
    EncoderPriority priority = EncoderPriority::Normal;
    int cores = 1;
};

// The machine's cores shared among `runsAtOnce` tasks running at the same
// time; at least one. Codec threads beyond a task's share only make the
// tasks take turns on the cores, each with pictures of its own in flight.
int CoreShare(int runsAtOnce);

// Runs a planned task to its end or until control.stop. The output file
// is created when the task starts (see OutputFile). Frames whose time
// stamps lie more than max(1 s, a tenth of the duration) outside the
// input's duration are dropped; an input that ends that far short of its
// duration, or loses that much to stray time stamps, fails the task (what
// was converted stays). A file that is not finished or holds no picture is
// removed.
TaskResult RunTask(const TInputOptions& input, const TOutputOptions& output, const TaskHook& hook,
                   const InputFacts& facts, RunControl& control, const RunCallbacks& callbacks,
                   const TaskThreads& threads);

// Gives the calling thread the priority (where permitted).
void ApplyThreadPriority(EncoderPriority priority);

}  // namespace encoding
