#pragma once
// The facts the video information window shows, read from the media
// layer's own texts (with milliseconds and units) by probing the file anew.

#include <QSize>
#include <QString>
#include <optional>

struct VideoInfo {
    QString Edit1;   // file name without folder
    QString Edit2;   // duration "HH:MM:SS.mmm" or "N/A"
    QString Edit3;   // overall bit rate "1534 kb/s" or "N/A"
    QString edit5;   // file size "12.34 MB", "512 Byte"
    QString edit6;   // creation time, local: "2009-05-17,14:03:27"
    QString edit7;   // video codec description
    QString edit8;   // "1920 X 1080 pixels", upright (see FrameSizeText)
    QString edit9;   // "29.97 fps"
    QString edit10;  // audio codec description; empty without audio
    QString edit11;  // "128 kbps"; empty without audio
    QString edit12;  // "44100 Hz"; empty without audio
    QString edit13;  // channel count; empty without audio
};

// A frame size as the viewer sees it: upright, "360x640" with `times` "x";
// then in brackets the stored size when the display rotation turns the
// picture a quarter, and the shown size when the sample aspect (num / den;
// unknown when <= 0) stretches it: "360x640 (stored 640x360)",
// "720x576 (shown as 1024x576)". `unit` follows each size.
QString FrameSizeText(const QSize& stored, int rotation, int sampleAspectNum, int sampleAspectDen,
                      const QString& times, const QString& unit = {});

// Nothing when the file can no longer be opened (the window then closes
// at once, without a message).
std::optional<VideoInfo> ReadVideoInfo(const QString& path);

// The value of a "Label: " line of the information text, up to the line
// end and within `window` characters after the label; empty when missing.
QString InfoLineValue(const QString& text, const QString& label, int window);

// The file's creation time: its birth time where the file system keeps one,
// else its last status change; "yyyy-MM-dd,HH:mm:ss" in local time.
QString CreationTimeText(const QString& path);
