#pragma once
// The encoder: a list of conversion tasks, run one at a time on a worker
// thread. A task decodes its input (on a decoding thread of its own), hands
// every video frame to the task's video input hook (32-bit RGB at the
// source's upright size, with its time), scales the frame to the output
// size, pads it with the task's filter chain, encodes and muxes it; the
// audio is decoded, resampled to the chosen layout and rate, its volume
// applied, and encoded beside it. Subtitle and data streams are dropped.
//
// Events reach the thread the Encoder lives on as queued signals. Once
// Stop() or ClearTasks() has returned, no event of the stopped run arrives
// any more.

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "media/EncodeOptions.h"
#include "media/PictureRows.h"

// Draws the watermark into one decoded frame: `frame` is
// QImage::Format_RGB32 at the source's upright size, `time` its
// presentation time in microseconds from the start of the video stream.
// Runs on the conversion's drawing thread, one picture after the other.
using VideoInputHook = std::function<void(QImage& frame, int64_t time)>;

// The optional companion of a hook: the parts of the frame (frame pixels)
// that the hook's last call may have changed; nothing when it cannot tell
// (then the whole frame counts as changed). With it the encoder takes only
// those parts of a decoded picture through RGB and leaves the rest as
// decoded.
using HookChangedAreas = std::function<std::optional<std::vector<QRect>>()>;

// The same pass in two halves, for decoded pictures kept in planar YUV:
// `layers` draws the watermark alone (with `layerAreas`, the parts it
// changed), then `effects` runs the whole-picture effects over the
// picture's rows, so the picture never goes to RGB whole. Empty (no
// `effects`) when the pass has no effects or needs the whole RGB frame.
struct SplitFramePass {
    VideoInputHook layers;
    HookChangedAreas layerAreas;
    media::PictureRowPass effects;
};

// Keeps what the process holds resident close to what it uses: the heap
// arenas capped at two (decoding, drawing and encoding threads each free
// whole pictures, and with an arena per thread each keeps its own pile of
// freed pictures resident), buffers of 1 MiB and more given back to the
// system when freed, and no transparent huge pages. Call at the start of
// main(), before any thread runs.
void LimitResidentMemory();

// The end of one task (task >= 0) or of all tasks (task == -1).
struct TTerminateInfo {
    int task = -1;
    bool finished = false;  // the task ran to the end of its input
    bool failed = false;    // the task ended by an error; `error` says which
    QString error;
    // The file the task left: finished, or as far as it got; empty when
    // none stays (a task that fails before its first picture, or whose
    // file could not be finished, leaves nothing).
    QString outputFile;
};
Q_DECLARE_METATYPE(TTerminateInfo)

// Worker thread priorities, in the order of the Options window's items.
enum class EncoderPriority { Idle, Lowest, Lower, Normal, Higher, Highest };

class Encoder : public QObject {
    Q_OBJECT
  public:
    // How often a running task reports its position.
    static constexpr int kProgressIntervalMs = 500;

    explicit Encoder(QObject* parent = nullptr);
    // Stops a running task and waits for it.
    ~Encoder() override;

    // Priority of the worker threads of the tasks started from now on
    // (Idle = SCHED_IDLE, Lowest..Highest = nice 15, 10, 0, -5, -10 where
    // permitted; silently kept as it is where not).
    void SetPriority(EncoderPriority priority);
    // How many encoders of this process convert at the same time (1 unless
    // told): each task's codecs take that share of the cores for their
    // threads, for the tasks started from now on.
    void SetRunsAtOnce(int runs);

    // Adds a task for the input: opens it to check that it holds a video
    // stream it can decode. Returns the task's index (from 0, in the order
    // of adding), or -1 with LastError() saying why.
    int AddTask(const TInputOptions& input);
    // Sets the task's output file and settings and checks them (container,
    // encoders, sizes, rates); the hook may be empty. False with
    // LastError() when they cannot be used. Nothing is created on disk yet:
    // a task creates its file exclusively when it starts, by the naming
    // rule when the settings carry a NameBase, else under OutputFileName,
    // which must not exist then.
    bool SetTaskOutput(int task, const TOutputOptions& output, VideoInputHook hook,
                       HookChangedAreas changedAreas = {}, SplitFramePass split = {});
    // Removes the most recently added task (after SetTaskOutput failed).
    void RemoveLastTask();
    QString LastError() const;

    int TaskCount() const;
    // The task's output file: the planned name until the task has created
    // its file, then the name it got (the naming rule's next one when
    // another run took the planned name meanwhile).
    QString TaskOutputFile(int task) const;
    // Whether the task has created its output file (named by TaskOutputFile).
    bool TaskCreatedFile(int task) const;
    // The output settings as the task will use them, after the encoder
    // replaced what the FFmpeg build lacks and brought the frame size to
    // one the video encoder accepts.
    TOutputOptions TaskOutput(int task) const;

    // Runs the tasks from the first one not yet run, one at a time. False
    // when a run is already going on.
    bool Start();
    // Pause holds the running task between two frames; Resume goes on with
    // the next frame. Nothing is lost.
    void Pause();
    void Resume();
    bool IsPaused() const;
    // Ends the running task at the frame it has reached, finishes its file
    // (so it plays as far as it got), runs no further task and waits for
    // the worker. The task's end is not reported.
    void Stop();
    // True from Start() until the end of all tasks has been reported (or
    // Stop() returned).
    bool IsRunning() const;
    // Forgets every task; only when nothing runs (else false).
    bool ClearTasks();

  signals:
    // Every kProgressIntervalMs while a task runs: the time reached in its
    // input and the input's duration, microseconds (duration <= 0 when the
    // input does not tell it).
    void progress(int task, qint64 position, qint64 duration);
    // The end of a task, then once the end of all (task == -1).
    void terminated(const TTerminateInfo& info);

  private:
    struct State;
    std::unique_ptr<State> d_;
};
