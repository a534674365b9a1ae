#pragma once
// One input video of the job list, with the facts read while probing it, so
// that nothing probes the file again.

#include <QImage>
#include <QString>
#include <cstdint>

struct TList_item {
    uint8_t Selected = 0;      // the one selected row
    QImage Thumbnail;          // 78 x 58 picture of the video; null when none
    QString ShortPath;         // SourcePath shortened to 45 characters
    QString SourcePath;        // full path as chosen: the identity of the job
    QString DurationText;      // "HH:MM:SS", or "N/A"
    QString SizeText;          // upper case, e.g. "12.34 MB", "512 BYTE"
    QString InputFormat;       // forced input format; always empty (detected)
    QString FrameRateText;     // "25", "29.97", ".5"
    QString BitRateText;       // overall kbit/s, empty when unknown
    QString AudioBitRateText;  // "128", "127.999", "0"; "128" without audio
    QString AudioCodecText;    // e.g. "mp3"; empty without audio
    QString VideoCodecText;    // e.g. "h264 (High)"
    int32_t Width = 0;         // as stored (coded), before the display rotation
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
