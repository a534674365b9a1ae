#pragma once
// The job record's facts as the job list rows and the batch command's probe
// show them: shorter than the information window's texts (no milliseconds,
// no units on the rates).

#include <QString>

#include "conversion/JobRecord.h"

// "HH:MM:SS" (the first eight characters of DurationText), or "N/A".
QString JobDurationText(const TList_item& job);
// FileSizeText in upper case ("12.34 MB", "512 BYTE"); empty when unknown.
QString JobSizeText(const TList_item& job);
// FrameRateText: "25", "29.97", ".5".
QString JobFrameRateText(const TList_item& job);
// The overall rate in whole kbit/s ("1534"); empty when unknown.
QString JobBitRateText(const TList_item& job);
// AudioBitRateText ("128", "127.999", "0"); "128" without audio (the rate
// a file without sound is given), empty when unknown.
QString JobAudioBitRateText(const TList_item& job);
