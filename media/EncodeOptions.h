#pragma once
// The settings of one conversion task, as the profile builder fills them and
// the encoder reads them.

#include <QString>
#include <cstdint>

// The media layer's output settings of one task. Each member stands for the
// FFmpeg command-line option in brackets; a member left at "not set" (empty
// text, -1) leaves FFmpeg's choice for the container and codec in force.
struct TOutputOptions {
    QString OutputFileName;         // output path
    QString NameBase;               // when set, the path is named by the naming rule from it
    QString FileSuffix;             // ".avi", "_dvd_ntsc.mpg"
    QString Container;              // muxer (-f) the suffix stands for
    QString VideoCodec;             // -vcodec
    QString VideoPreset;            // -vpre
    QString VideoCodecTag;          // -vtag
    QString FrameSize;              // -s, "WxH"; empty keeps the source size
    QString FrameRate;              // -r; empty keeps the source rate
    QString DisplayAspect;          // -aspect
    int64_t VideoBitRate = 0;       // -b, bit/s; a target preset overrides it
    QString VideoFilterChain;       // -vf
    QString AudioCodec;             // -acodec
    int Channels = -1;              // -ac
    int SampleRate = -1;            // -ar, Hz
    int64_t AudioBitRate = 0;       // -ab, bit/s; a target preset overrides it
    int Volume = -1;                // -vol, 256 = unchanged
    QString TargetPreset;           // -target: empty, "vcd" or "dvd"
    QString TargetNorm;             // with a target: "auto", "pal" or "ntsc"
    QString FallbackNorm = "pal";   // the norm "auto" takes when it cannot decide
    bool DiscardSubtitles = false;  // -sn
    QString Timestamp;              // "now": creation time = moment of conversion
    bool VideoInputHook = false;    // run the frame watermark pass on every frame
    int HookPictureDepth = 24;      // bits per pixel of the frames the hook gets
};

// The input side of a task. The format is always detected.
struct TInputOptions {
    QString SourcePath;
    QString InputFormat;  // forced input format; empty
};
