#pragma once
// The settings of one conversion task, as the profile builder fills them and
// the encoder reads them: numbers and small types; the output window's texts
// stay with the profile builder.

#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>

// A ratio of two positive whole numbers: a frame rate, a display aspect.
// 0/0 when not set.
struct Ratio {
    int num = 0;
    int den = 0;
    bool IsSet() const { return num > 0 && den > 0; }
    bool operator==(const Ratio&) const = default;
};

// A picture placed on a larger canvas with black around it: the canvas's
// size and the picture's top-left corner on it. No canvas, no padding.
struct Padding {
    QSize canvas;
    QPoint picture;
    bool IsSet() const { return !canvas.isEmpty(); }
    bool operator==(const Padding&) const = default;
};

// The "pad" filter that does it, "pad=W:H:X:Y:black"; empty without padding.
QString PadFilterText(const Padding& padding);

// The media layer's output settings of one task. Each member stands for the
// FFmpeg command-line option in brackets; a member left at "not set" (empty
// text or size, 0/0, -1) leaves FFmpeg's choice for the container and codec
// in force.
struct TOutputOptions {
    QString OutputFileName;         // output path
    QString NameBase;               // when set, the path is named by the naming rule from it
    QString FileSuffix;             // ".avi", "_dvd_ntsc.mpg"
    QString Container;              // muxer (-f) the suffix stands for
    QString VideoCodec;             // -vcodec
    QString VideoPreset;            // -vpre
    QString VideoCodecTag;          // -vtag
    QSize FrameSize;                // -s, of the picture; empty keeps the source size
    Ratio FrameRate;                // -r, frames/s; unset keeps the source rate
    Ratio DisplayAspect;            // -aspect, of the whole (padded) frame
    int64_t VideoBitRate = 0;       // -b, bit/s; a target preset overrides it
    Padding Pad;                    // -vf pad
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
