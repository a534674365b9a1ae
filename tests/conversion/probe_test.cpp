/*
 * Checks that probing a real generated clip fills a job record correctly and that non-videos are
 * refused. `media_fixtures::MakeVideo` writes a clip from a recipe. `ProbeVideoFile` or
 * `ProbeNamedVideoFile` reads it back into a `ProbeResult`, whose optional job holds the facts and
 * whose error text explains a refusal. The `JobTexts` helpers then turn the record into display
 * strings. The thumbnail is checked pixel by pixel against the shown picture, including rotation
 * and non-square pixels, and both probe extents are checked for the same facts.
 */
#include <gtest/gtest.h>

#include "conversion/JobTexts.h"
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
    // A fresh probe leaves the job unselected and with no input format set.
    EXPECT_EQ(job.Selected, 0);
    EXPECT_TRUE(job.InputFormat.isEmpty());
    EXPECT_EQ(JobDurationText(job), "00:00:02");
    EXPECT_EQ(job.Width, 320);
    EXPECT_EQ(job.Height, 240);
    EXPECT_EQ(JobFrameRateText(job), "25");
    EXPECT_TRUE(job.VideoCodecText.startsWith("h264")) << job.VideoCodecText.toStdString();
    EXPECT_EQ(job.AudioCodecText, "vorbis");
    // The size text must have no lowercase letters, so the unit is written as " KB".
    EXPECT_EQ(JobSizeText(job), JobSizeText(job).toUpper());
    EXPECT_TRUE(JobSizeText(job).endsWith(" KB"));
    // The lower bound leaves slack for a clip measured a little short of the two seconds shown
    // above.
    EXPECT_GT(job.Duration, 1900000);
    EXPECT_FALSE(JobBitRateText(job).isEmpty());
    // Every thumbnail is 78 x 58, whatever the source size; the picture is fitted inside and the
    // rest stays black.
    EXPECT_EQ(job.Thumbnail.size(), QSize(78, 58));
    // 320 x 240 shrinks to 77 x 58 (never stretched): one black column.
    EXPECT_EQ(job.Thumbnail.pixel(77, 30), qRgb(0, 0, 0));
    // The centre pixel lies inside the fitted picture, so it must not be black.
    EXPECT_NE(job.Thumbnail.pixel(39, 29), qRgb(0, 0, 0));

    // A conversion's probe: the same record, without the thumbnail.
    const ProbeResult facts = ProbeNamedVideoFile(path, path, ProbeExtent::FactsOnly);
    ASSERT_TRUE(facts.job) << facts.error.toStdString();
    EXPECT_TRUE(facts.job->Thumbnail.isNull());
    // Every fact must equal the full probe's, so the two extents differ only in the thumbnail.
    EXPECT_EQ(JobDurationText(*facts.job), JobDurationText(job));
    EXPECT_EQ(facts.job->Duration, job.Duration);
    EXPECT_EQ(facts.job->Width, job.Width);
    EXPECT_EQ(facts.job->Height, job.Height);
    EXPECT_EQ(facts.job->FrameRateNum, job.FrameRateNum);
    EXPECT_EQ(facts.job->FrameRateDen, job.FrameRateDen);
    EXPECT_EQ(facts.job->VideoCodecText, job.VideoCodecText);
    EXPECT_EQ(facts.job->AudioCodecText, job.AudioCodecText);
    EXPECT_EQ(facts.job->AudioBitRate, job.AudioBitRate);
    EXPECT_EQ(facts.job->BitRate, job.BitRate);
}

TEST(ProbeVideoFile, ThumbnailIsSeenAsThePlayerShowsIt) {
    // A red picture: where the thumbnail is black, the picture is not.
    struct Case {
        const char* name;
        int width, height, rotate;
        const char* filter;
        // Worked fit for the phone case: shown 360 x 640, so the height fills 58 and the width is
        // 58 x 360 / 640 = 32.6, about 33, centred at x = 22. For the wide pixels: 640 x 240, so
        // the width fills 78 and the height is 29, starting at y = 14.
        QRect red;  // inside the thumbnail; the rest is black
    } cases[] = {
        // A phone held upright: stored 640 x 360, shown 360 x 640.
        {"phone.mp4", 640, 360, 90, "", QRect(22, 0, 33, 58)},
        // Pixels twice as wide as high: 320 x 240 is seen as 640 x 240.
        {"wide-pixels.mp4", 320, 240, 0, "setsar=2/1", QRect(0, 14, 78, 29)},
        // Both: the stored width is stretched, then turned upright.
        {"phone-wide-pixels.mp4", 320, 240, 90, "setsar=2/1", QRect(28, 0, 22, 58)},
    };
    for (const Case& c : cases) {
        VideoRecipe recipe{c.name, "color=c=red", c.width, c.height};
        recipe.rotate = c.rotate;
        recipe.filter = c.filter;
        QString errors;
        const QString path = MakeVideo(recipe, &errors);
        ASSERT_FALSE(path.isEmpty()) << errors.toStdString();
        const ProbeResult result = ProbeVideoFile(path);
        ASSERT_TRUE(result.job) << result.error.toStdString();
        // The recorded width stays the stored one, even when the thumbnail is turned or stretched.
        EXPECT_EQ(result.job->Width, c.width) << c.name;  // as stored
        const QImage& thumb = result.job->Thumbnail;
        ASSERT_EQ(thumb.size(), QSize(78, 58));
        // Inside the red part (a pixel in from its edges, which are blended)
        // and outside it.
        const QRect inner = c.red.adjusted(1, 1, -1, -1);
        // Corners and centre of the shrunken rectangle must be strongly red.
        for (const QPoint p : {inner.topLeft(), inner.bottomRight(), inner.center()})
            EXPECT_GT(qRed(thumb.pixel(p)), 200) << c.name << " at " << p.x() << "," << p.y();
        // Two pixels outside each edge, sampled on the thumbnail's middle row 29 and middle column
        // 39.
        const QRect outer = c.red.adjusted(-2, -2, 2, 2);
        for (const QPoint p : {QPoint(outer.left(), 29), QPoint(outer.right(), 29),
                               QPoint(39, outer.top()), QPoint(39, outer.bottom())}) {
            // Sample points off the thumbnail are skipped, for example the phone case's top at y =
            // -2.
            if (thumb.rect().contains(p)) {
                EXPECT_EQ(thumb.pixel(p), qRgb(0, 0, 0))
                    << c.name << " at " << p.x() << "," << p.y();
            }
        }
    }
}

// A clip with no audio stream still reports an audio bit rate text of 128, while its codec text
// stays empty.
TEST(ProbeVideoFile, WithoutAudioKeepsTheUsualAudioRate) {
    const QString path = MakeVideo({"probe-silent.mp4"});
    ASSERT_FALSE(path.isEmpty());
    const ProbeResult result = ProbeVideoFile(path);
    ASSERT_TRUE(result.job);
    EXPECT_EQ(JobAudioBitRateText(*result.job), "128");
    EXPECT_TRUE(result.job->AudioCodecText.isEmpty());
}

// Each kind of input is refused by both probe extents: plain text, an empty file, a still image, a
// single-frame clip and a missing path.
TEST(ProbeVideoFile, RefusesWhatIsNoVideo) {
    const QString text = media_fixtures::WriteScratchFile("notes.mp4", "not a video at all\n");
    const QString empty = media_fixtures::WriteScratchFile("empty.avi", "");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString still = media_fixtures::ScratchPath("still.png");
    ASSERT_TRUE(picture.save(still));
    media_fixtures::VideoRecipe oneFrame{"one-frame.mkv"};
    // 0.04 s is one frame at the 25 fps a default recipe gives, as the first test shows.
    oneFrame.seconds = "0.04";
    const QString single = MakeVideo(oneFrame);
    ASSERT_FALSE(single.isEmpty());
    // Every refusal must come with a non-empty error and no job.
    for (const QString& path : {text, empty, still, single, QString("/nonexistent/clip.mp4")})
        for (const ProbeExtent extent : {ProbeExtent::WithThumbnail, ProbeExtent::FactsOnly}) {
            const ProbeResult result = ProbeNamedVideoFile(path, path, extent);
            EXPECT_FALSE(result.job) << path.toStdString();
            EXPECT_FALSE(result.error.isEmpty());
        }
}
