// Running one task as a pipeline of stages on their own threads, joined by
// short queues (HandoffQueue), so that the stages overlap on the cores:
//   decoding thread (EncodeInput): demuxes and decodes; pictures stay as
//     decoded, or become upright 32-bit RGB when they are drawn on whole;
//   drawing thread (EncodeDraw), only when there is a watermark: the frame
//     pass on every picture, in order;
//   the calling thread: converts, pads and encodes the pictures
//     (EncodeVideoOut), resamples and encodes the sound (EncodeAudioOut) and
//     muxes both (EncodeMux), reports progress and finishes the file.
// Items keep file order through every stage. The codecs' own threads come
// on top.

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "media/EncodeAudioOut.h"
#include "media/EncodeDraw.h"
#include "media/EncodeInput.h"
#include "media/EncodeJob.h"
#include "media/EncodeMux.h"
#include "media/EncodeVideoOut.h"

namespace encoding {

void RunControl::WaitWhilePaused() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return !paused || stop.load(); });
}

void ApplyThreadPriority(EncoderPriority priority) {
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    if (priority == EncoderPriority::Idle) {
        sched_param param{};
        param.sched_priority = 0;
        if (::sched_setscheduler(0, SCHED_IDLE, &param) == 0) return;
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 19);
        return;
    }
    static constexpr int kNice[] = {0, 15, 10, 0, -5, -10};
    // Raising the priority needs a right the user may not have; the
    // thread then keeps the priority it has.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kNice[static_cast<int>(priority)]);
}

int CoreShare(int runsAtOnce) {
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return std::max(1, cores / std::max(1, runsAtOnce));
}

namespace {

using Clock = std::chrono::steady_clock;

// How far (microseconds, and at least a tenth of the duration) an input may
// end before its stated duration, or its time stamps stray beyond it.
constexpr int64_t kShortfallTolerance = 1'000'000;

// The encoders and the muxer of a task, set up in the order the file needs
// them: the video stream first.
QString OpenOutput(const TOutputOptions& output, const InputFacts& facts, const TaskInput& in,
                   const QString& sourcePath, int cores, Muxer& mux, VideoOut& video,
                   AudioOut& audio) {
    QString error = mux.Prepare(output);
    if (error.isEmpty()) error = video.Open(output, facts, in.video->codecpar, cores, mux);
    if (error.isEmpty() && in.audio) error = audio.Open(output, facts, mux);
    if (error.isEmpty()) error = mux.Start(output, in.fmt->metadata, sourcePath);
    return error;
}

// Flushes both encoders and finishes the file.
QString FinishOutput(Muxer& mux, VideoOut& video, AudioOut& audio) {
    QString error;
    if (mux.Started()) {
        error = audio.Finish();
        if (error.isEmpty()) error = video.Finish();
    }
    const QString muxError = mux.Finish();
    return error.isEmpty() ? muxError : error;
}

}  // namespace

TaskResult RunTask(const TInputOptions& input, const TOutputOptions& output, const TaskHook& hook,
                   const InputFacts& facts, RunControl& control, const RunCallbacks& callbacks,
                   const TaskThreads& threads) {
    const EncoderPriority priority = threads.priority;
    ApplyThreadPriority(priority);
    TaskInput in;
    QString error = in.Open(input.SourcePath, threads.cores);
    if (!error.isEmpty()) return {error, {}};
    const int64_t duration = facts.duration;
    const bool durationMeasured = duration > 0 && in.DurationIsMeasured();
    if (durationMeasured) {
        const int64_t margin = std::max(kShortfallTolerance, duration / 10);
        in.earliest = SubtractSaturated(in.FileStart(), margin);
        in.latest = AddSaturated(AddSaturated(in.FileStart(), duration), margin);
    }
    // Destroyed after the encoders, which it writes for.
    Muxer mux;
    VideoOut video;
    AudioOut audio;
    error = OpenOutput(output, facts, in, input.SourcePath, threads.cores, mux, video, audio);
    if (!error.isEmpty()) return {error, {}};
    if (callbacks.outputCreated) callbacks.outputCreated(mux.FilePath());

    // Pictures stay in YUV when nothing is drawn, the hook tells what it
    // changed or its effects run over rows; upright turns need the whole
    // picture in RGB.
    const bool drawing = output.VideoInputHook && hook.draw;
    const bool partsKnown = !drawing || hook.changedAreas || hook.split.effects;
    DecodedQueue decoded(drawing ? kDecodedBeforeDrawing : kDecodedAhead);
    DecodedQueue drawn(kDrawnAhead);
    PicturePool pool;
    std::atomic<bool> stopDecoding{false};
    std::thread decoding(
        [&] { DecodeInput(in, decoded, pool, facts, partsKnown, priority, stopDecoding); });
    // Without a watermark the decoded pictures go straight to the encoder.
    std::thread drawingThread;
    if (drawing)
        drawingThread = std::thread([&] { DrawPictures(decoded, drawn, hook, control, priority); });
    DecodedQueue& ready = drawing ? drawn : decoded;

    Clock::time_point nextReport = Clock::now();
    QString endError;
    int64_t reached = -1;
    int64_t strayed = 0;
    bool ended = false;
    while (true) {
        control.WaitWhilePaused();
        if (control.stop.load()) break;
        std::optional<DecodedItem> next = ready.Pop();
        if (!next) {
            // The drawing stage may be holding pictures for the decoder
            // (EncodeDraw.cpp); the encoder waiting is its cue to stop that.
            if (drawing) decoded.Nudge();
            next = ready.WaitPop();
        }
        if (!next) break;
        DecodedItem& item = *next;
        if (item.kind == DecodedItem::End) {
            endError = item.error;
            reached = item.reached;
            strayed = item.strayed;
            ended = true;
            break;
        }
        if (item.kind == DecodedItem::Video && item.frame) {
            error = video.AddFrame(item.frame.get(), item.time);
        } else if (item.kind == DecodedItem::Video) {
            error = video.AddPicture(item.picture, item.time);
            pool.Recycle(std::move(item.picture));
        } else {
            error = audio.Add(item.frame.get(), item.time);
        }
        if (!error.isEmpty()) break;
        if (callbacks.progress && Clock::now() >= nextReport) {
            callbacks.progress(video.position(), duration);
            nextReport = Clock::now() + std::chrono::milliseconds(Encoder::kProgressIntervalMs);
        }
    }
    // Every stage ends: the closed queues wake whoever waits on them.
    stopDecoding = true;
    decoded.Close();
    drawn.Close();
    if (drawingThread.joinable()) drawingThread.join();
    decoding.join();

    const QString finishError = FinishOutput(mux, video, audio);
    if (error.isEmpty()) error = endError;
    if (error.isEmpty() && ended && durationMeasured) {
        // An input that ends clearly before its stated duration is cut or
        // damaged, and so is one that left out many pictures for their time
        // stamps: what was converted stays, but the task did not finish.
        const auto seconds = [](int64_t us) { return QString::number(us / 1e6, 'f', 1); };
        const int64_t tolerance = std::max(kShortfallTolerance, duration / 10);
        const int64_t got = std::max<int64_t>(0, SubtractSaturated(reached, in.FileStart()));
        if (duration - got > tolerance)
            error = QStringLiteral("The input ended at %1 s of %2 s")
                        .arg(seconds(got), seconds(duration));
        else if (strayed > tolerance)
            error = QStringLiteral(
                        "%1 s of pictures were left out: their time stamps lie "
                        "outside the input's %2 s")
                        .arg(seconds(strayed), seconds(duration));
    }
    if (error.isEmpty()) error = finishError;
    // A finished file with pictures plays (a stopped or cut one as far as it
    // got); anything less is removed.
    const bool keep = finishError.isEmpty() && mux.VideoPackets() > 0;
    if (keep) {
        const QString keepError = mux.KeepFile();
        if (error.isEmpty()) error = keepError;
    }
    if (error.isEmpty() && callbacks.progress) callbacks.progress(video.position(), duration);
    return {error, keep ? mux.FilePath() : QString()};
}

}  // namespace encoding
