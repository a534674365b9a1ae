/*
 * Checks how a video file's details become display texts. ReadVideoInfo reads clips written by
 * MakeVideo from a VideoRecipe and gives the name, duration, bit rate, size, date, codecs, frame
 * size, frame rate and audio fields, each with its unit. FrameSizeText and InfoLineValue are
 * checked directly on plain inputs. An empty path from MakeVideo counts as failure.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include "conversion/VideoInfo.h"
#include "media_fixtures.h"

using media_fixtures::MakeVideo;
using media_fixtures::VideoRecipe;

TEST(VideoInfo, ShowsTheMediaLayersTextsWithUnits) {
    VideoRecipe recipe{"info-av.mp4"};
    recipe.rate = "30000/1001";
    recipe.audio = true;
    recipe.audioCodec = "aac";
    const QString path = MakeVideo(recipe);
    ASSERT_FALSE(path.isEmpty());
    const auto info = ReadVideoInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Edit1, "info-av.mp4");
    // Only hours, minutes and whole seconds are pinned, and the milliseconds may be any three
    // digits.
    EXPECT_TRUE(QRegularExpression("^00:00:02\\.\\d\\d\\d$").match(info->Edit2).hasMatch())
        << info->Edit2.toStdString();
    EXPECT_TRUE(info->Edit3.endsWith(" kb/s"));
    EXPECT_TRUE(info->edit5.endsWith(" KB"));
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d,\\d\\d:\\d\\d:\\d\\d$")
                    .match(info->edit6)
                    .hasMatch());
    EXPECT_TRUE(info->edit7.startsWith("h264"));
    EXPECT_EQ(info->edit8, "320 X 240 pixels");
    // The rate 30000/1001 is about 29.97003, shown rounded to two decimals.
    EXPECT_EQ(info->edit9, "29.97 fps");
    EXPECT_TRUE(info->edit10.startsWith("aac"));
    EXPECT_TRUE(info->edit11.endsWith(" kbps"));
    EXPECT_EQ(info->edit12, "44100 Hz");
    EXPECT_EQ(info->edit13, "1");
}

TEST(VideoInfo, FrameSizeIsUprightWithTheStoredSizeInBrackets) {
    VideoRecipe recipe{"info-phone.mp4", "testsrc2", 640, 360};
    recipe.rotate = 90;
    const auto info = ReadVideoInfo(MakeVideo(recipe));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->edit8, "360 X 640 pixels (stored 640 X 360 pixels)");

    // Traced from the rows, a turn of 90 or -90 swaps width and height and adds the stored size in
    // brackets, while 180 changes nothing. A sample aspect of 64:45 stretches the width: 720 × 64
    // / 45 = 1024. After a turn the stretched side is the upright height, giving 576x1024. A
    // numerator of 0 is treated as square pixels.
    const struct {
        QSize stored;
        int rotation, sarNum, sarDen;
        const char* text;
    } cases[] = {
        {{320, 240}, 0, 1, 1, "320x240"},
        {{320, 240}, 0, 0, 1, "320x240"},  // sample aspect unknown: square
        {{640, 360}, 90, 1, 1, "360x640 (stored 640x360)"},
        {{640, 360}, -90, 1, 1, "360x640 (stored 640x360)"},
        {{640, 360}, 180, 1, 1, "640x360"},
        {{720, 576}, 0, 64, 45, "720x576 (shown as 1024x576)"},
        {{720, 576}, 90, 64, 45, "576x720 (stored 720x576, shown as 576x1024)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameSizeText(c.stored, c.rotation, c.sarNum, c.sarDen, "x"), c.text) << c.text;
}

TEST(VideoInfo, WithoutAudioTheAudioFieldsStayEmpty) {
    const QString path = MakeVideo({"info-silent.mkv"});
    const auto info = ReadVideoInfo(path);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->edit10.isEmpty());
    EXPECT_TRUE(info->edit11.isEmpty());
    EXPECT_TRUE(info->edit12.isEmpty());
    EXPECT_TRUE(info->edit13.isEmpty());
}

TEST(VideoInfo, AFileMovedAwayGivesNothing) {
    const QString path = MakeVideo({"info-moved.mp4"});
    const QString moved = path + ".moved";
    ASSERT_TRUE(QFile::rename(path, moved));
    // The old path no longer exists, so the read gives an empty optional rather than blank fields.
    EXPECT_FALSE(ReadVideoInfo(path));
    QFile::remove(moved);
}

TEST(VideoInfo, InformationLinesAreReadUpToTheLineEnd) {
    const QString text = "File Name: /a/b c.mp4\nFile Size: 500 Byte\nDuration: N/A\n";
    // The value runs to the line end, and the last argument caps its length: with 4, only "0123"
    // of the ten digits comes back. A label that is absent gives an empty string.
    EXPECT_EQ(InfoLineValue(text, "File Size: ", 51), "500 Byte");
    EXPECT_EQ(InfoLineValue(text, "Duration: ", 51), "N/A");
    EXPECT_EQ(InfoLineValue(text, "Bit Rate: ", 51), "");
    EXPECT_EQ(InfoLineValue("Duration: 0123456789", "Duration: ", 4), "0123");
}
