#pragma once
// A conversion's video output stage: each picture at its output frame
// number (a constant-rate container repeats and drops pictures as FFmpeg's
// command line does), converted to the encoder's format at the output size,
// padded, encoded and handed to the muxer.

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

#include "media/EncodeInput.h"
#include "media/EncodeJob.h"
#include "media/EncodeMux.h"
#include "media/FrameConvert.h"

extern "C" {
#include <libavfilter/avfilter.h>
}

namespace encoding {

class VideoOut {
  public:
    VideoOut() = default;
    ~VideoOut();
    VideoOut(const VideoOut&) = delete;
    VideoOut& operator=(const VideoOut&) = delete;

    // Opens the encoder (the output keeps the source's colour description,
    // `source`; threads for `cores`), sets up the padding and adds the
    // stream to the muxer.
    QString Open(const TOutputOptions& out, const InputFacts& facts,
                 const AVCodecParameters* source, int cores, Muxer& mux);
    // One drawn frame at its time (microseconds from the video's start).
    QString AddPicture(const QImage& picture, int64_t time);
    // A decoded picture (drawn on in place) at its time; scaled and
    // converted to what the encoder takes, without going through RGB.
    QString AddFrame(AVFrame* decoded, int64_t time);
    // Drains the padding and the encoder.
    QString Finish();
    // The time of the last picture taken.
    int64_t position() const { return position_; }

  private:
    QString BuildFilter(const QString& chain);
    bool FrameIndex(int64_t time, int64_t* index) const;
    QString Submit(FramePtr frame, int64_t index, int64_t time);
    QString SendFrame(AVFrame* frame, int64_t index);
    QString Filter(AVFrame* frame);
    // The format pictures are converted to: the padding's input, else the encoder's.
    AVPixelFormat PictureFormat() const { return filterIn_ ? filterFormat_ : video_->pix_fmt; }

    Muxer* mux_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVStream* stream_ = nullptr;
    bool cfr_ = true;
    QSize innerSize_;
    media::YuvConverter yuv_;
    media::FrameScaler scaler_;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* filterIn_ = nullptr;
    AVFilterContext* filterOut_ = nullptr;
    AVPixelFormat filterFormat_ = AV_PIX_FMT_NONE;
    FramePtr last_;
    int64_t nextIndex_ = 0;
    int64_t position_ = 0;
};

}  // namespace encoding
