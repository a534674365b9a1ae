/*
 * Formats a job record's numbers for the job list rows through the shared media text functions.
 */
#include "conversion/JobTexts.h"

#include "media/MediaTexts.h"

QString JobDurationText(const TList_item& job) {
    return DurationText(job.Duration).left(8);
}

QString JobSizeText(const TList_item& job) {
    return job.FileSize < 0 ? QString() : FileSizeText(job.FileSize).toUpper();
}

QString JobFrameRateText(const TList_item& job) {
    return FrameRateText(job.FrameRateNum, job.FrameRateDen);
}

QString JobBitRateText(const TList_item& job) {
    // Integer division truncates: 1,534,999 bit/s shows as "1534".
    return job.BitRate < 0 ? QString() : QString::number(job.BitRate / 1000);
}

QString JobAudioBitRateText(const TList_item& job) {
    // Checked before the negative test, since kNoAudio (-2) is negative and would otherwise show
    // empty.
    if (job.AudioBitRate == kNoAudio) return AudioBitRateText(kNoAudioBitRate);
    return job.AudioBitRate < 0 ? QString() : AudioBitRateText(job.AudioBitRate);
}
