#include <gtest/gtest.h>

#include "conversion/Probe.h"
#include "media_fixtures.h"

using media_fixtures::MakeVideo;
using media_fixtures::VideoRecipe;

TEST(ProbeVideoFile, FillsTheJobRecordFromTheFile) {
    VideoRecipe recipe{"probe-av.mkv"};
    recipe.audio = true;
    recipe.audioCodec = "libvorbis";
    const QString path = MakeVideo(recipe);
    ASSERT_FALSE(path.isEmpty());
    const ProbeResult result = ProbeVideoFile(path);
    ASSERT_TRUE(result.job) << result.error.toStdString();
    const TList_item& job = *result.job;
    EXPECT_EQ(job.SourcePath, path);
    EXPECT_EQ(job.Selected, 0);
    EXPECT_TRUE(job.InputFormat.isEmpty());
    EXPECT_EQ(job.DurationText, "00:00:02");
    EXPECT_EQ(job.Width, 320);
    EXPECT_EQ(job.Height, 240);
    EXPECT_EQ(job.FrameRateText, "25");
    EXPECT_TRUE(job.VideoCodecText.startsWith("h264")) << job.VideoCodecText.toStdString();
    EXPECT_EQ(job.AudioCodecText, "vorbis");
    EXPECT_EQ(job.SizeText, job.SizeText.toUpper());
    EXPECT_TRUE(job.SizeText.endsWith(" KB"));
    EXPECT_GT(job.Duration, 1900000);
    EXPECT_FALSE(job.BitRateText.isEmpty());
    EXPECT_EQ(job.Thumbnail.size(), QSize(78, 58));
    // 320 x 240 shrinks to 77 x 58 (never stretched): one black column.
    EXPECT_EQ(job.Thumbnail.pixel(77, 30), qRgb(0, 0, 0));
    EXPECT_NE(job.Thumbnail.pixel(39, 29), qRgb(0, 0, 0));
}

TEST(ProbeVideoFile, WithoutAudioKeepsTheUsualAudioRate) {
    const QString path = MakeVideo({"probe-silent.mp4"});
    ASSERT_FALSE(path.isEmpty());
    const ProbeResult result = ProbeVideoFile(path);
    ASSERT_TRUE(result.job);
    EXPECT_EQ(result.job->AudioBitRateText, "128");
    EXPECT_TRUE(result.job->AudioCodecText.isEmpty());
}

TEST(ProbeVideoFile, RefusesWhatIsNoVideo) {
    const QString text = media_fixtures::WriteScratchFile("notes.mp4", "not a video at all\n");
    const QString empty = media_fixtures::WriteScratchFile("empty.avi", "");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString still = media_fixtures::ScratchPath("still.png");
    ASSERT_TRUE(picture.save(still));
    media_fixtures::VideoRecipe oneFrame{"one-frame.mkv"};
    oneFrame.seconds = "0.04";
    const QString single = MakeVideo(oneFrame);
    ASSERT_FALSE(single.isEmpty());
    for (const QString& path : {text, empty, still, single, QString("/nonexistent/clip.mp4")}) {
        const ProbeResult result = ProbeVideoFile(path);
        EXPECT_FALSE(result.job) << path.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
    }
}
