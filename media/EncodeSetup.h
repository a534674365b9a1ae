#pragma once
// Setting up the muxer and the encoders of a task from its planned output
// settings; shared by the planning (which opens them once as a check) and
// the run.

#include <QString>

#include "media/EncodeJob.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace encoding {

// 0, 90, 180 or -90: the quarter turn nearest to a rotation in degrees.
int NormalisedQuarterTurn(int degrees);

// The muxer named by Container, else the one the file name suggests.
const AVOutputFormat* FindMuxer(const TOutputOptions& out);

// Whether the muxer can write the FourCC `tag` for the codec.
bool ContainerTakesTag(const AVOutputFormat* muxer, const AVCodec* codec, const QString& tag);

// A video encoder context configured for the planned settings (not yet
// opened), or nullptr with *error.
AVCodecContext* NewVideoEncoder(const InputFacts& facts, const TOutputOptions& out,
                                const AVOutputFormat* muxer, QString* error);
// Likewise for the audio; nullptr without *error when the task writes no
// audio.
AVCodecContext* NewAudioEncoder(const InputFacts& facts, const TOutputOptions& out,
                                const AVOutputFormat* muxer, QString* error);
// Opens a configured encoder; false with *error naming the encoder.
bool OpenEncoder(AVCodecContext* ctx, QString* error);

// Opens (and closes) both encoders as the run would.
bool TryOpenEncoders(const InputFacts& facts, const TOutputOptions& out, QString* error);

// Frames x264 looks ahead for frame types and rate control.
inline constexpr int kX264Lookahead = 16;

// The x264 preset a "-vpre" file name stands for.
const char* X264PresetFor(const QString& presetFile);

}  // namespace encoding
