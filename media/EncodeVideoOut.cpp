/*
 * Turns drawn pictures or decoded frames into encoded video for the muxer. Open must come first:
 * it builds the encoder with NewVideoEncoder, copies the source's colour description, opens the
 * encoder, sets up a pad filter graph when padding is planned and adds the stream. Each AddPicture
 * or AddFrame call maps its time to a frame number (FrameIndex) and converts the picture to
 * PictureFormat at the inner size. Submit then passes it, with repeats over gaps in constant-rate
 * output, through SendFrame into the filter or straight to Muxer::Encode. Finish flushes the
 * filter and then the encoder.
 */
#include "media/EncodeVideoOut.h"

#include <algorithm>
#include <cmath>

#include "media/AvErrorText.h"
#include "media/EncodeRules.h"
#include "media/EncodeSetup.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace encoding {

VideoOut::~VideoOut() {
    // Frees the filter graph and the encoder context; either may still be null if Open stopped
    // early.
    avfilter_graph_free(&graph_);
    avcodec_free_context(&video_);
}

QString VideoOut::Open(const TOutputOptions& out, const InputFacts& facts,
                       const AVCodecParameters* source, int cores, Muxer& mux) {
    mux_ = &mux;
    // Taken from the muxer: constant-rate output gets gap filling and strict dropping.
    cfr_ = mux.ConstantRate();
    QString error;
    video_ = NewVideoEncoder(facts, out, mux.Format(), &error);
    if (!video_) return error;
    // The output keeps the source's colour description; the pictures go
    // back to YUV in the same colour space they came from.
    video_->colorspace = source->color_space;
    // Any range but full (JPEG) is encoded as limited range, unspecified included.
    video_->color_range =
        source->color_range == AVCOL_RANGE_JPEG ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    video_->color_primaries = source->color_primaries;
    video_->color_trc = source->color_trc;
    // FFmpeg's choice of 1.5 threads per core, at most six: frame threads
    // each hold pictures in flight, and past six they add memory more than
    // speed.
    video_->thread_count = std::clamp(cores * 3 / 2, 1, 6);
    if (!OpenEncoder(video_, &error)) return error;
    // Set before BuildFilter, which sizes the filter's input with it.
    innerSize_ = out.FrameSize;
    if (out.Pad.IsSet()) {
        error = BuildFilter(PadFilterText(out.Pad));
        if (!error.isEmpty()) return error;
    }
    stream_ = mux.AddStream(video_);
    if (!stream_) return AvErrorText(AVERROR(ENOMEM));
    return {};
}

QString VideoOut::AddPicture(const QImage& picture, int64_t time) {
    int64_t index = 0;
    // A dropped picture is not an error: an empty string is returned and nothing is encoded.
    if (!FrameIndex(time, &index)) return {};
    FramePtr frame(av_frame_alloc());
    frame->format = PictureFormat();
    frame->width = innerSize_.width();
    frame->height = innerSize_.height();
    // Fresh buffers for each picture, because the previous frame is still held in last_ for
    // repeats.
    int r = av_frame_get_buffer(frame.get(), 0);
    if (r < 0) return AvErrorText(r);
    if (!yuv_.Convert(picture, frame.get(), video_->colorspace, video_->color_range))
        return QStringLiteral("Cannot convert the picture for the video encoder");
    return Submit(std::move(frame), index, time);
}

QString VideoOut::AddFrame(AVFrame* decoded, int64_t time) {
    int64_t index = 0;
    if (!FrameIndex(time, &index)) return {};
    const AVPixelFormat wanted = PictureFormat();
    FramePtr frame(av_frame_alloc());
    // The decoded frame is passed by reference, without copying, only when its format, size and
    // full-or-limited range already match.
    if (decoded->format == wanted && decoded->width == innerSize_.width() &&
        decoded->height == innerSize_.height() &&
        (decoded->color_range == AVCOL_RANGE_JPEG) == (video_->color_range == AVCOL_RANGE_JPEG)) {
        av_frame_ref(frame.get(), decoded);
    } else {
        frame->format = wanted;
        frame->width = innerSize_.width();
        frame->height = innerSize_.height();
        frame->color_range = video_->color_range;
        int r = av_frame_get_buffer(frame.get(), 0);
        if (r < 0) return AvErrorText(r);
        if (!scaler_.Convert(decoded, frame.get()))
            return QStringLiteral("Cannot convert the picture for the video encoder");
    }
    return Submit(std::move(frame), index, time);
}

// Output frame number by the frame rate; a constant-rate container repeats
// the last picture over gaps and drops pictures that come too close, as
// FFmpeg's command line does. False when dropped.
bool VideoOut::FrameIndex(int64_t time, int64_t* index) const {
    // Time is in microseconds: e.g. at 25/1, 1,020,000 µs gives 25.5, which rounds to 26.
    const double exact =
        static_cast<double>(time) * video_->framerate.num / (video_->framerate.den * 1e6);
    *index = std::llround(exact);
    if (*index < nextIndex_) {
        // In variable-rate output a picture less than 0.6 frames late takes the next free number:
        // with nextIndex_ 26, an exact 25.45 becomes 26, while 25.3 is dropped.
        if (cfr_ || nextIndex_ - exact > 0.6) return false;
        *index = nextIndex_;
    }
    return true;
}

QString VideoOut::Submit(FramePtr frame, int64_t index, int64_t time) {
    frame->sample_aspect_ratio = video_->sample_aspect_ratio;
    frame->colorspace = video_->colorspace;
    frame->color_range = video_->color_range;
    // Clears the picture type so the encoder chooses frame types rather than following a decoded
    // frame's.
    frame->pict_type = AV_PICTURE_TYPE_NONE;

    if (cfr_) {
        // Fill a gap with the previous picture.
        while (last_ && nextIndex_ < index) {
            QString e = SendFrame(last_.get(), nextIndex_++);
            if (!e.isEmpty()) return e;
        }
    }
    QString e = SendFrame(frame.get(), index);
    // last_ and nextIndex_ advance even when the send failed.
    nextIndex_ = index + 1;
    last_ = std::move(frame);
    position_ = time;
    return e;
}

QString VideoOut::Finish() {
    QString e;
    // A null frame ends the filter's input so it yields its last frames, and then the encoder is
    // drained with a null frame.
    if (graph_) e = Filter(nullptr);
    if (e.isEmpty()) e = mux_->Encode(video_, stream_, nullptr);
    return e;
}

QString VideoOut::BuildFilter(const QString& chain) {
    graph_ = avfilter_graph_alloc();
    if (!graph_) return AvErrorText(AVERROR(ENOMEM));
    graph_->nb_threads = 1;
    // Pictures are converted to the encoder's pixel format before they enter the graph (see
    // PictureFormat).
    filterFormat_ = video_->pix_fmt;
    const QByteArray args =
        QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
            .arg(innerSize_.width())
            .arg(innerSize_.height())
            .arg(static_cast<int>(filterFormat_))
            .arg(video_->time_base.num)
            .arg(video_->time_base.den)
            .arg(std::max(1, video_->sample_aspect_ratio.num))
            .arg(std::max(1, video_->sample_aspect_ratio.den))
            .toLatin1();
    int r = avfilter_graph_create_filter(&filterIn_, avfilter_get_by_name("buffer"), "in",
                                         args.constData(), nullptr, graph_);
    if (r >= 0)
        r = avfilter_graph_create_filter(&filterOut_, avfilter_get_by_name("buffersink"), "out",
                                         nullptr, nullptr, graph_);
    if (r < 0) return QStringLiteral("Cannot set up the video filter: ") + AvErrorText(r);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    // The graph text's open input is linked to the buffer source named "in", and its open output
    // to the sink named "out".
    outputs->name = av_strdup("in");
    outputs->filter_ctx = filterIn_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = filterOut_;
    r = avfilter_graph_parse_ptr(graph_, chain.toLatin1().constData(), &inputs, &outputs, nullptr);
    // The lists are freed whether or not parsing succeeded.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (r >= 0) r = avfilter_graph_config(graph_, nullptr);
    if (r < 0) return QStringLiteral("Bad video filter \"%1\": %2").arg(chain, AvErrorText(r));
    return {};
}

QString VideoOut::SendFrame(AVFrame* frame, int64_t index) {
    FramePtr ref(av_frame_alloc());
    av_frame_ref(ref.get(), frame);
    // A new reference for each send, so last_ stays usable for later repeats; pts is the frame
    // number in the encoder's 1/rate time base.
    ref->pts = index;
    if (graph_) return Filter(ref.get());
    return mux_->Encode(video_, stream_, ref.get());
}

QString VideoOut::Filter(AVFrame* frame) {
    // The source takes its own reference; a null frame signals end of stream.
    int r = av_buffersrc_add_frame_flags(filterIn_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (r < 0) return QStringLiteral("Video filter: ") + AvErrorText(r);
    FramePtr out(av_frame_alloc());
    // Pulls every frame the graph has ready; EAGAIN (more input needed) and EOF end the loop
    // normally.
    while ((r = av_buffersink_get_frame(filterOut_, out.get())) >= 0) {
        out->pict_type = AV_PICTURE_TYPE_NONE;
        QString e = mux_->Encode(video_, stream_, out.get());
        av_frame_unref(out.get());
        if (!e.isEmpty()) return e;
    }
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
        return QStringLiteral("Video filter: ") + AvErrorText(r);
    return {};
}

}  // namespace encoding
