// Running one task. Two threads: the decoding thread reads the input,
// decodes the video into upright 32-bit RGB frames and the audio into
// sample frames, and hands them over in file order through a short queue
// (EncodeInput); the calling thread draws the watermark, then converts,
// pads and encodes the pictures (EncodeVideoOut), resamples and encodes the
// sound (EncodeAudioOut) and muxes both (EncodeMux). The codecs' own
// threads come on top of both.

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "media/EncodeAudioOut.h"
#include "media/EncodeInput.h"
#include "media/EncodeJob.h"
#include "media/EncodeMux.h"
#include "media/EncodeVideoOut.h"
#include "media/RegionPass.h"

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

namespace {

using Clock = std::chrono::steady_clock;

// How far (microseconds, and at least a tenth of the duration) an input may
// end before its stated duration, or its time stamps stray beyond it.
constexpr int64_t kShortfallTolerance = 1'000'000;

// The encoders and the muxer of a task, set up in the order the file needs
// them: the video stream first.
QString OpenOutput(const TOutputOptions& output, const InputFacts& facts, const TaskInput& in,
                   const QString& sourcePath, Muxer& mux, VideoOut& video, AudioOut& audio) {
    QString error = mux.Prepare(output);
    if (error.isEmpty()) error = video.Open(output, facts, in.video->codecpar, mux);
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
                   EncoderPriority priority) {
    ApplyThreadPriority(priority);
    TaskInput in;
    QString error = in.Open(input.SourcePath);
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
    error = OpenOutput(output, facts, in, input.SourcePath, mux, video, audio);
    if (!error.isEmpty()) return {error, {}};
    if (callbacks.outputCreated) callbacks.outputCreated(mux.FilePath());

    DecodedQueue queue(kDecodedAhead);
    PicturePool pool;
    std::atomic<bool> stopDecoding{false};
    // Pictures stay in YUV when nothing is drawn or the hook tells what it
    // changed; upright turns need the whole picture in RGB.
    const bool drawing = output.VideoInputHook && hook.draw;
    const bool partsKnown = !drawing || hook.changedAreas;
    std::thread decoding(
        [&] { DecodeInput(in, queue, pool, facts, partsKnown, priority, stopDecoding); });
    media::RegionPass region;

    Clock::time_point nextReport = Clock::now();
    QString endError;
    int64_t reached = -1;
    int64_t strayed = 0;
    bool ended = false;
    while (true) {
        control.WaitWhilePaused();
        if (control.stop.load()) break;
        std::optional<DecodedItem> next = queue.WaitPop();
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
            if (drawing && !region.Apply(item.frame.get(), item.time, hook.draw, hook.changedAreas))
                error = QStringLiteral("Cannot convert the picture for drawing");
            if (error.isEmpty()) error = video.AddFrame(item.frame.get(), item.time);
        } else if (item.kind == DecodedItem::Video) {
            if (drawing) hook.draw(item.picture, item.time);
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
    stopDecoding = true;
    queue.Close();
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
