#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "layers/SignLayer.h"
#include "run_fixture.h"

// Whole runs with the real encoder: tiny clips converted to AVI, the events
// coming from the encoder through the event loop.

namespace {

using media_fixtures::RunTool;

// A filled green rectangle from (20, 20) to (120, 80).
WatermarkLayers GreenBox() {
    WatermarkLayers layers;
    auto box = std::make_unique<TSignLayer>(TShapeKind::Rectangle);
    box->State.Points = {{FloatToFixed(20), FloatToFixed(20)},
                         {FloatToFixed(120), FloatToFixed(80)}};
    box->State.LineColor = MakeColor(0, 255, 0);
    box->State.FillColor = MakeColor(0, 255, 0);
    box->State.LineWidth = 3;
    box->State.Filled = 1;
    layers.InsertTop(std::move(box));
    return layers;
}

// The first frame of a video as 24-bit RGB.
QByteArray FirstFrameRgb(const QString& path) {
    return RunTool("ffmpeg", {"-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo",
                              "-pix_fmt", "rgb24", "-"})
        .out;
}

QRgb PixelAt(const QByteArray& rgb, int width, int x, int y) {
    const int i = (y * width + x) * 3;
    if (i + 2 >= rgb.size()) return 0;
    return qRgb(uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2]));
}

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 &&
           std::abs(qBlue(a) - qBlue(b)) < 40;
}

}  // namespace

TEST_F(RunFixture, TwoVideosBecomeWatermarkedAvis) {
    WatermarkLayers live = GreenBox();
    RunInputs inputs = Inputs({Job("run_blue.mp4", true, "color=c=blue"), Job("run_b.mp4")});
    inputs.options.afterDone = static_cast<int>(AfterDoneChoice::OpenDestination);
    inputs.options.sound = true;
    inputs.options.soundFile = Chime();
    ASSERT_TRUE(run->Start(inputs, live, EffectSettings{}));
    // The run draws its own copy: what the editors do now does not reach it.
    live.Clear();

    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(failed.isEmpty());
    const QStringList expected{out.filePath("run_blue_(new).avi"), out.filePath("run_b_(new).avi")};
    EXPECT_EQ(finished, expected);
    EXPECT_EQ(actions.calls, QStringList{"select " + expected.back()});
    EXPECT_FALSE(run->RunStopped());
    EXPECT_EQ(run->LastOutputFile(), expected.back());
    EXPECT_EQ(run->TotalPercent(), 100);

    for (const QString& file : expected) {
        const media_fixtures::ProbeView probe = media_fixtures::Probe(file);
        EXPECT_EQ(probe.json["format"].toObject()["format_name"].toString(), "avi")
            << file.toStdString();
        const QJsonObject video = probe.json["streams"].toArray().first().toObject();
        EXPECT_EQ(video["codec_type"].toString(), "video");
        EXPECT_EQ(video["width"].toInt(), 160);
        EXPECT_EQ(video["height"].toInt(), 120);
    }
    const QByteArray frame = FirstFrameRgb(expected.front());
    ASSERT_EQ(frame.size(), 160 * 120 * 3);
    EXPECT_TRUE(Near(PixelAt(frame, 160, 70, 50), qRgb(0, 255, 0)));  // the box
    EXPECT_TRUE(Near(PixelAt(frame, 160, 5, 5), qRgb(0, 0, 255)));    // the source around it
    EXPECT_TRUE(Near(PixelAt(frame, 160, 150, 110), qRgb(0, 0, 255)));
}

TEST_F(RunFixture, AFileFailingWhileRunningLeavesTheOthersAndTheAfterDoneOut) {
    QTemporaryDir sources;
    std::vector<TList_item> jobs;
    for (const char* name : {"run_a.mp4", "run_b.mp4", "run_c.mp4"}) {
        TList_item job = Job(name);
        const QString copy = sources.filePath(name);
        ASSERT_TRUE(QFile::copy(job.SourcePath, copy));
        job.SourcePath = copy;
        jobs.push_back(job);
    }
    RunInputs inputs = Inputs(jobs);
    inputs.options.afterDone = static_cast<int>(AfterDoneChoice::ShutDown);
    ASSERT_TRUE(run->Start(inputs));
    // The second input disappears before its task opens it.
    run->Pause();
    ASSERT_TRUE(QFile::remove(jobs[1].SourcePath));
    run->Resume();

    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_EQ(failed, QList<int>{1});
    EXPECT_EQ(finished,
              QStringList({out.filePath("run_a_(new).avi"), out.filePath("run_c_(new).avi")}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Tessaly");
    EXPECT_EQ(messages[0].kind, RunMessageKind::Warning);
    EXPECT_FALSE(messages[0].text.isEmpty());
    EXPECT_TRUE(run->RunStopped());
    EXPECT_TRUE(actions.calls.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(out.filePath("run_c_(new).avi")));
}

TEST_F(RunFixture, EachAfterDoneChoiceAtTheEndOfARun) {
    const QString converted = out.filePath("run_a_(new).avi");
    struct Case {
        AfterDoneChoice choice;
        QStringList calls;
        bool finishMessage;
    };
    const Case cases[] = {
        {AfterDoneChoice::NoAction, {}, true},
        {AfterDoneChoice::Exit, {"exit"}, false},
        {AfterDoneChoice::OpenDestination, {"select " + converted}, false},
        {AfterDoneChoice::ExitAndOpenDestination, {"select " + converted, "exit"}, false},
        {AfterDoneChoice::Restart, {"restart"}, false},
        {AfterDoneChoice::ShutDown, {"shut down"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        actions.calls.clear();
        messages.clear();
        reports.clear();
        RunInputs inputs = Inputs({Job("run_a.mp4")});
        inputs.options.afterDone = static_cast<int>(c.choice);
        ASSERT_TRUE(run->Start(inputs));
        ASSERT_TRUE(WaitUntilClosed());
        EXPECT_EQ(actions.calls, c.calls);
        EXPECT_TRUE(messages.empty());
        ASSERT_EQ(reports.size(), c.finishMessage ? 1u : 0u);
        if (c.finishMessage) {
            EXPECT_EQ(reports[0].Headline(), "Watermarking process has finished!");
            ASSERT_EQ(reports[0].Jobs().size(), 1u);
            const JobOutcome& job = reports[0].Jobs()[0];
            EXPECT_EQ(job.result, JobResult::Converted);
            EXPECT_EQ(job.outputFile, converted);
            // The 0.5 s clip, written in full.
            EXPECT_NEAR(job.outputDuration, 500'000, 100'000);
            EXPECT_FALSE(job.shortOutput);
        }
        ASSERT_TRUE(QFile::remove(converted));
    }
}

TEST_F(RunFixture, OpenDestinationAfterARunBesideTheSourcesSelectsTheLastFile) {
    RunInputs inputs = Inputs({Job("run_a.mp4"), Job("run_b.mp4")});
    inputs.choices.toFolder = false;
    inputs.options.afterDone = static_cast<int>(AfterDoneChoice::OpenDestination);
    ASSERT_TRUE(run->Start(inputs));
    ASSERT_TRUE(WaitUntilClosed());
    ASSERT_EQ(finished.size(), 2);
    for (const QString& file : finished) {
        EXPECT_EQ(QFileInfo(file).absolutePath(),
                  QFileInfo(inputs.jobs[0].SourcePath).absolutePath());
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    EXPECT_EQ(actions.calls, QStringList{"select " + finished.back()});
    for (const QString& file : finished) QFile::remove(file);
}
