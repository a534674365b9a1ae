/*
 * Checks the texts the job list shows for a record's duration, size, frame rate, video bit rate
 * and audio bit rate, with every case run under the C locale.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "conversion/JobTexts.h"

TEST(JobTexts, RecordNumbersAsTheListShowsThem) {
    const QLocale saved;
    // The C locale fixes the decimal point as '.', so the expected texts can be plain strings; the
    // saved default is put back at the end.
    QLocale::setDefault(QLocale::c());
    // Duration counts microseconds and is cut rather than rounded, so 3,723,999,999 shows as
    // 01:02:03; 1536 bytes show as 1.50 KB, and kNoAudio shows as 128.
    const struct {
        int64_t duration, size;
        int frameRateNum, frameRateDen;
        int64_t bitRate, audioBitRate;
        const char *durationText, *sizeText, *frameRateText, *bitRateText, *audioText;
    } cases[] = {
        {2'000'000, 12'939'428, 25, 1, 1'534'999, 127'999,  //
         "00:00:02", "12.34 MB", "25", "1534", "127.999"},
        {(3600 + 2 * 60 + 3) * 1'000'000LL + 999'999, 500, 30000, 1001, 999, 0,  //
         "01:02:03", "500 BYTE", "29.97", "0", "0"},
        {59'999'999, 1536, 1, 2, 40'000'000'000LL, kNoAudio,  //
         "00:00:59", "1.50 KB", ".5", "40000000", "128"},
        // What a record leaves unknown.
        {-1, -1, 0, 0, kUnknownBitRate, kUnknownBitRate,  //
         "N/A", "", "0", "", ""},
    };
    for (const auto& c : cases) {
        TList_item job;
        job.Duration = c.duration;
        job.FileSize = c.size;
        job.FrameRateNum = c.frameRateNum;
        job.FrameRateDen = c.frameRateDen;
        job.BitRate = c.bitRate;
        job.AudioBitRate = c.audioBitRate;
        SCOPED_TRACE(c.durationText);
        EXPECT_EQ(JobDurationText(job), c.durationText);
        EXPECT_EQ(JobSizeText(job), c.sizeText);
        EXPECT_EQ(JobFrameRateText(job), c.frameRateText);
        EXPECT_EQ(JobBitRateText(job), c.bitRateText);
        EXPECT_EQ(JobAudioBitRateText(job), c.audioText);
    }
    QLocale::setDefault(saved);
}
