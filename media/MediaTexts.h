#pragma once
// The texts that describe a video file and its streams (durations, sizes,
// rates, codec names), as the decoder's information text, the job list and
// the information window show them; usable without a file.

#include <QString>
#include <cstdint>

// "%.2d:%.2d:%.2d.%.3d" of hours (not wrapped), minutes, seconds and
// milliseconds (truncated); "N/A" for a negative (unknown) duration.
QString DurationText(int64_t microseconds);
// "%d Byte" up to 1024 bytes, "%.2f KB" up to 1,048,576, "%.2f MB" up to
// 1,073,741,824, "%.2f GB" above; decimals with the user's decimal separator.
QString FileSizeText(int64_t bytes);
// "%d kb/s" of the bit rate div 1000; "N/A" below 1 bit/s.
QString BitRateText(int64_t bitsPerSecond);
// num / den with at most two decimals, no trailing zeros and no leading zero
// below 1: "25", "29.97", ".5". "0" when den is 0.
QString FrameRateText(int num, int den);
// The bit rate / 1000 in its shortest decimal form: "128", "127.999", "0";
// negative rates keep their sign ("-0.001").
QString AudioBitRateText(int64_t bitsPerSecond);
// From a text holding a stream description ("... Video: h264 (High) (avc1 /
// ...), yuv420p, ..."), the part after `label` ("Video: " or "Audio: ") up to
// the first comma, the comma looked for among the 44 characters after the
// label (those 44, or the rest of the line if shorter, are kept when there is
// none). Empty when the label is absent.
QString StreamCodecText(const QString& text, const QString& label);
