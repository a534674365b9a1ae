#pragma once
// A conversion's input stage: the demuxer and decoders of the source, and
// the decoding thread that hands the pictures (upright 32-bit RGB, or as
// decoded when the drawing works on parts) and the sound in file order to
// the thread that draws and encodes.

#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "media/EncodeJob.h"
#include "media/HandoffQueue.h"
#include "media/InputFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace encoding {

struct AvFrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;

// Time stamps of a damaged file can lie anywhere in 64 bits.
int64_t AddSaturated(int64_t a, int64_t b);
int64_t SubtractSaturated(int64_t a, int64_t b);

// One hand-over from the decoding thread.
struct DecodedItem {
    enum Kind { Video, Audio, End } kind = End;
    QImage picture;    // Video drawn as RGB, or
    FramePtr frame;    // Video kept as decoded; Audio: the samples
    int64_t time = 0;  // microseconds from the video stream's start; Audio may be AV_NOPTS_VALUE
    QString error;     // End: why the input ended early, if it did
    int64_t reached = -1;  // End: where the decoded input ended, as `time`; -1 nowhere
    int64_t strayed = 0;   // End: microseconds of pictures dropped for stray time stamps
};

// Pictures decoded ahead of the encoding; bounds the memory held. Without a
// drawing stage kDecodedAhead wait for the encoder: the decoder and the
// encoder take the cores by turns, and with two a plain conversion left a
// core idle more often (measured against the same pipeline with a stage that
// only passed the pictures on, which holds five). With one, one waits before
// it (more while pictures wait for the decoder, EncodeDraw.cpp) and
// kDrawnAhead after it: the encoder keeps pictures in hand while the drawing
// is held up, by the decoder's threads taking both cores for a while or by a
// picture the decoder still holds. With one after it, a 1080p conversion
// with a watermark ran about 10 % slower on two cores. Sound is queued
// beyond these, so pictures never wait behind it.
inline constexpr size_t kDecodedAhead = 4;
inline constexpr size_t kDecodedBeforeDrawing = 1;
inline constexpr size_t kDrawnAhead = 3;
using DecodedQueue = media::HandoffQueue<DecodedItem>;

// Pictures handed back for reuse, so the decoding thread does not allocate
// (and fault in) a new frame buffer every time.
class PicturePool {
  public:
    void Recycle(QImage picture);
    // A picture to write into; null when none is spare.
    QImage Spare();

  private:
    std::mutex mutex_;
    std::vector<QImage> spare_;
};

// The demuxer and decoders, used by the decoding thread only (and read by
// the output when it is set up).
struct TaskInput {
    media::InputFile file;
    AVFormatContext* fmt = nullptr;  // file's
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
    AVCodecContext* videoDec = nullptr;
    AVCodecContext* audioDec = nullptr;
    int64_t videoStart = 0;  // microseconds: time 0 of the frame times
    int64_t lastVideoTime = -1;
    int64_t frameDuration = 40000;
    // Frame times outside [earliest, latest] are broken time stamps: such
    // frames are dropped, so a jump does not stretch the output.
    int64_t earliest = INT64_MIN;
    int64_t latest = INT64_MAX;

    TaskInput() = default;
    ~TaskInput();
    TaskInput(const TaskInput&) = delete;
    TaskInput& operator=(const TaskInput&) = delete;

    // Opens the file and the decoders of its video and best audio stream,
    // the video's with threads for `cores`; empty, or why not.
    QString Open(const QString& path, int cores);
    // The file's start in frame times: where a duration counts from.
    int64_t FileStart() const;
    // A duration read from the time stamps or the header, not guessed from
    // the bit rate and the file size.
    bool DurationIsMeasured() const;
    bool InBounds(int64_t time) const { return time >= earliest && time <= latest; }
    int64_t VideoTime(const AVFrame* f);
    int64_t AudioTime(const AVFrame* f) const;
};

// The decoding thread's work: every packet of the two streams, decoded and
// handed over in file order; the end item last. `partsKnown`: pictures the
// drawing takes part by part stay as decoded.
void DecodeInput(TaskInput& in, DecodedQueue& queue, PicturePool& pool, const InputFacts& facts,
                 bool partsKnown, EncoderPriority priority, const std::atomic<bool>& stop);

}  // namespace encoding
