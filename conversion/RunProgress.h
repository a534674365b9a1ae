#pragma once
// The figures the output window shows while a run goes on, as functions of
// the encoder's progress events and the run's clock.

#include <QString>
#include <cstdint>

// The file's percentage: round(position / duration x 100), halves to even;
// 0 while the duration is unknown (<= 0). Negative for a position before
// the start (such an event is ignored); never above 100, since a container
// may state a duration a little shorter than its streams.
int FilePercent(int64_t position, int64_t duration);

// The run's percentage while task `task` (from 0) of `taskCount` is at
// `filePercent`: round(p / n + 100 / n x i), halves to even.
int TotalPercent(int filePercent, int task, int taskCount);

// "Current Clip [i/n]: " + the task's output file, shortened to 63
// characters as a whole.
QString ClipLine(int task, int taskCount, const QString& outputFile);

// Hours (not wrapped at 24), minutes and seconds: "%.2d:%.2d:%.2d".
QString FormatRunTime(int64_t microseconds);

// What the remaining-time label shows when there is no estimate.
inline constexpr const char* kUnknownRunTime = "??:??:??";
