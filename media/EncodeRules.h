#pragma once
// The rules an encoding task follows that need no open file: the Video CD
// and DVD target presets, frame-rate texts, the norm of an "auto" target and
// the frame sizes each video encoder accepts.

#include <QSize>
#include <QString>
#include <cstdint>

#include "media/EncodeOptions.h"

namespace encoding {

// What FFmpeg's own "-target vcd" / "-target dvd" set for a norm.
struct DiscPreset {
    const char* muxer;       // "vcd" or "dvd" (MPEG program stream variants)
    const char* videoCodec;  // "mpeg1video" / "mpeg2video"
    const char* audioCodec;  // "mp2" / "ac3"
    int width, height;       // picture size of the norm
    int rateNum, rateDen;    // frame rate of the norm
    int gopSize;             // 15 (PAL) or 18 (NTSC)
    int64_t videoBitRate;    // bit/s
    int64_t maxRate, minRate;
    int bufferSize;  // video buffer verifier size, bits
    int64_t audioBitRate;
    int sampleRate;
    int channels;
    int packetSize;     // mux packet size, bytes
    int64_t muxRate;    // bit/s
    double muxPreload;  // seconds; VCD only
};

// The preset for "vcd" or "dvd" and norm "pal" or "ntsc"; nullptr for
// anything else.
const DiscPreset* FindDiscPreset(const QString& target, const QString& norm);

// The norm an "auto" target takes: PAL for 25 frames/s, NTSC for 29.97 or
// 23.976 frames/s (within 0.01), else the fallback norm ("pal" or "ntsc").
QString DecideNorm(double framesPerSecond, const QString& fallbackNorm);

// A frame-rate text of the output window ("25", "29.97", "23.97") as a
// fraction. The NTSC rates stand for their exact values 30000/1001 and
// 24000/1001, which is what a video with such a rate carries. {0, 0} when
// the text is not a positive number.
Ratio ParseFrameRate(const QString& text);

// "WxH" as a size; an invalid size when it is not two positive numbers.
QSize ParseFrameSize(const QString& text);

// A display aspect text ("4:3", "16:9", "1.33333333333333") as a ratio;
// {0, 0} when it cannot be read.
Ratio ParseAspect(const QString& text);

// Whether a muxer carries a codec (by FFmpeg's codec name) where FFmpeg
// cannot tell: the MPEG program stream muxers ("mpeg", "vcd", "dvd")
// write any audio they do not know as MPEG audio, which no player reads
// back, so only MPEG-1/2, MPEG-4 and H.264 video and MP2, MP3 and AC-3
// audio pass. Other muxers: true.
bool MuxerCarries(const QString& muxer, const QString& codec);

// The largest picture side a task converts to. Beyond it every picture
// takes hundreds of megabytes on its way through the drawing and the
// encoder; the largest size the output window offers is 7680 x 4800.
inline constexpr int kMaxFrameSide = 8192;

// The nearest frame size the video encoder accepts, keeping the
// proportions as far as its rules allow: even sizes for encoders that take
// 4:2:0 pictures, multiples of 4 for "rv20" and "h263p", of 16 for "rv10",
// the five fixed sizes of "h263", and the largest sizes of H.263 (2048 x
// 1152), FLV (65535), MPEG-1 (4095), MPEG-2 (16383) and MPEG-4 (8191).
// The size unchanged when it is accepted; unknown encoders take any size.
QSize AcceptedFrameSize(const QString& encoderName, QSize size);

// The encoder this FFmpeg build offers for an encoder name the settings
// carry: Debian's FFmpeg has no "libfaac" and no AMR encoders (the 3GP
// muxer's default audio), so both become the native "aac", which 3GP and
// every other AAC-carrying container accept. Other names come back as
// they are.
QString AvailableEncoder(const QString& name);

}  // namespace encoding
