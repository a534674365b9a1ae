#pragma once
// A conversion's muxing stage: the output container, written through the
// task's exclusively created file (OutputFile), and the encoders' packets
// in time order into it.

#include <QString>
#include <cstdint>

#include "media/EncodeOptions.h"
#include "media/OutputFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace encoding {

class Muxer {
  public:
    Muxer() = default;
    ~Muxer();
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    // The container the planned settings name; empty, or why not.
    QString Prepare(const TOutputOptions& out);
    const AVOutputFormat* Format() const { return fmt_->oformat; }
    // Whether the container holds pictures at a constant rate.
    bool ConstantRate() const { return !(fmt_->oformat->flags & AVFMT_VARIABLE_FPS); }
    // A stream for an opened encoder (the video's first); nullptr without memory.
    AVStream* AddStream(const AVCodecContext* encoder);
    // Creates the file (see OutputFile) and writes the header, with the
    // input's metadata and the disc target's mux settings.
    QString Start(const TOutputOptions& out, const AVDictionary* inputMetadata,
                  const QString& sourcePath);
    bool Started() const { return headerWritten_; }
    // Feeds the encoder a frame (nullptr drains it) and writes the packets
    // that come out.
    QString Encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame);
    // Writes the trailer and flushes the file to the disk. A file whose
    // header was never written is only flushed.
    QString Finish();

    // The file's name for the task (see OutputFile); empty before Start
    // claimed it.
    const QString& FilePath() const { return file_.Path(); }
    // Video packets in the file so far.
    int64_t VideoPackets() const { return videoPackets_; }
    // Gives the file its final name and leaves it on disk (empty, or why
    // not); else it is removed when the muxer ends.
    QString KeepFile() { return file_.Keep(); }

  private:
    bool TimeStampRises(const AVPacket* packet, int64_t& last) const;

    OutputFile file_;  // destroyed after the muxer that writes into it
    AVFormatContext* fmt_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool headerWritten_ = false;
    int64_t videoPackets_ = 0;
    int64_t lastDts_[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};  // by stream: video, audio
};

}  // namespace encoding
