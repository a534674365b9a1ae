/*
 * Checks the helpers that turn media numbers into display text: durations in microseconds, file
 * sizes in bytes, bit rates, frame rates given as a fraction, audio bit rates, and the codec part
 * of a stream description. Each test runs inputs against exact expected strings and streams the
 * input into the failure message. The file-size test changes the process-wide default QLocale and
 * restores the one it found, so later tests are unaffected.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "media/MediaTexts.h"

namespace {

// Any negative duration, not just the no-timestamp value, shows as N/A.
TEST(MediaTextsTest, DurationText) {
    const struct {
        int64_t us;
        const char* text;
    } cases[] = {
        {0, "00:00:00.000"},
        {40'000, "00:00:00.040"},
        {39'999, "00:00:00.039"},  // milliseconds are cut, not rounded
        {2'000'000, "00:00:02.000"},
        {(3600 + 2 * 60 + 3) * 1'000'000LL + 4'000, "01:02:03.004"},
        {59'999'999, "00:00:59.999"},
        {100LL * 3600 * 1'000'000, "100:00:00.000"},  // hours do not wrap
        {-1, "N/A"},
        {INT64_MIN, "N/A"},  // AV_NOPTS_VALUE
    };
    for (const auto& c : cases) EXPECT_EQ(DurationText(c.us), c.text) << c.us;
}

// A unit is used only above 1024 of the smaller one, so 1024 bytes stays "1024 Byte" while 1536
// bytes is 1536 / 1024 = 1.50 KB.
TEST(MediaTextsTest, FileSizeTextThresholdsAndLocale) {
    const QLocale saved;
    // The C locale makes the expected separator a dot, whatever the machine's locale is.
    QLocale::setDefault(QLocale::c());
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 Byte"},
        {500, "500 Byte"},
        {1024, "1024 Byte"},
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {1'048'576, "1024.00 KB"},
        {1'048'577, "1.00 MB"},
        {12'939'428, "12.34 MB"},
        {1'073'741'824, "1024.00 MB"},
        {1'073'741'825, "1.00 GB"},
        {5LL * 1'073'741'824 + 536'870'912, "5.50 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;

    // The user's decimal separator, and no digit grouping.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FileSizeText(1536), "1,50 KB");
    EXPECT_EQ(FileSizeText(1'048'576), "1024,00 KB");
    EXPECT_EQ(FileSizeText(1000), "1000 Byte");
    QLocale::setDefault(saved);
}

// Bits per second are divided by 1000 and truncated: 1'534'999 gives 1534. Zero and negative rates
// give N/A.
TEST(MediaTextsTest, BitRateText) {
    EXPECT_EQ(BitRateText(1'534'999), "1534 kb/s");
    EXPECT_EQ(BitRateText(999), "0 kb/s");
    EXPECT_EQ(BitRateText(1), "0 kb/s");
    EXPECT_EQ(BitRateText(0), "N/A");
    EXPECT_EQ(BitRateText(-5), "N/A");
    EXPECT_EQ(BitRateText(40'000'000'000LL), "40000000 kb/s");
}

TEST(MediaTextsTest, FrameRateText) {
    const struct {
        int num, den;
        const char* text;
    } cases[] = {
        {25, 1, "25"},          {30000, 1001, "29.97"},
        {24000, 1001, "23.98"}, {1, 2, ".5"},
        {50, 2, "25"},          {251, 10, "25.1"},
        {60000, 1001, "59.94"}, {1, 3, ".33"},
        {2997, 100, "29.97"},   {0, 1, "0"},
        {25, 0, "0"},           {1, 1000, "0"},
        {120, 1, "120"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameRateText(c.num, c.den), c.text) << c.num << "/" << c.den;
}

// The rate divided by 1000 with up to three decimals and trailing zeros dropped: 320'050 gives
// "320.05". The sign is kept.
TEST(MediaTextsTest, AudioBitRateText) {
    const struct {
        int64_t rate;
        const char* text;
    } cases[] = {
        {128'000, "128"},    {127'999, "127.999"}, {0, "0"},       {64'100, "64.1"},
        {320'050, "320.05"}, {1, "0.001"},         {-1, "-0.001"}, {-1000, "-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(AudioBitRateText(c.rate), c.text) << c.rate;
}

TEST(MediaTextsTest, StreamCodecText) {
    const QString info =
        "File Name: /v/a.mp4\n"
        "Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), "
        "320x240\n"
        "Stream #0:1[0x2](und): Audio: mp3 (mp4a / 0x6134706D), 44100 Hz, stereo\n";
    EXPECT_EQ(StreamCodecText(info, "Video: "), "h264 (High) (avc1 / 0x31637661)");
    EXPECT_EQ(StreamCodecText(info, "Audio: "), "mp3 (mp4a / 0x6134706D)");
    // A label missing from the text gives an empty string.
    EXPECT_EQ(StreamCodecText("Video: mpeg4, yuv420p", "Audio: "), "");

    // The comma is only looked for among the 44 characters after the label.
    const QString longName(50, QChar('x'));
    EXPECT_EQ(StreamCodecText("Video: " + longName + ", yuv420p", "Video: "), QString(44, 'x'));
    EXPECT_EQ(StreamCodecText("Video: " + QString(44, 'y') + ",", "Video: "), QString(44, 'y'));
    EXPECT_EQ(StreamCodecText("Video: " + QString(43, 'y') + ",", "Video: "), QString(43, 'y'));
    // A short description without a comma ends with its line.
    EXPECT_EQ(StreamCodecText("Video: rawvideo\nDuration: 1", "Video: "), "rawvideo");
}

}  // namespace
