#pragma once
// One input video of the job list, with the facts read while probing it, so
// that nothing probes the file again. The facts are numbers; JobTexts
// formats them where they are shown.

#include <QImage>
#include <QString>
#include <cstdint>

// A bit rate of the record that is not a rate: the file did not tell.
inline constexpr int64_t kUnknownBitRate = -1;
// The audio bit rate of a file without an audio stream.
inline constexpr int64_t kNoAudio = -2;
// What a file without sound counts as, in the list and for its output.
inline constexpr int64_t kNoAudioBitRate = 128'000;

struct TList_item {
    uint8_t Selected = 0;    // the one selected row
    QImage Thumbnail;        // 78 x 58 picture of the video; null when none
    QString ShortPath;       // SourcePath shortened to 45 characters
    QString SourcePath;      // full path as chosen: the identity of the job
    QString InputFormat;     // forced input format; always empty (detected)
    QString AudioCodecText;  // e.g. "mp3"; empty without audio
    QString VideoCodecText;  // e.g. "h264 (High)"
    int64_t FileSize = -1;   // bytes, -1 unknown
    // Frame rate of the video stream (num / den; 0 / 0 unknown).
    int32_t FrameRateNum = 0;
    int32_t FrameRateDen = 0;
    // Overall bit rate of the file in bit/s (at least 1), or kUnknownBitRate.
    int64_t BitRate = kUnknownBitRate;
    // Bit rate of the audio stream in bit/s (0 when the stream reports
    // none), kNoAudio, or kUnknownBitRate.
    int64_t AudioBitRate = kUnknownBitRate;
    int32_t Width = 0;  // as stored (coded), before the display rotation
    int32_t Height = 0;
    // Display rotation of the video stream (counter-clockwise degrees, as
    // ffprobe reports it); the picture is converted upright, so a quarter
    // turn swaps Width and Height for the output's proportions.
    int32_t Rotation = 0;
    int64_t Duration = -1;  // container duration in microseconds, -1 unknown
    // Sample aspect of the stored picture (num / den; 0 / 1 unknown).
    int32_t SampleAspectNum = 0;
    int32_t SampleAspectDen = 1;
};
