/*
 * Runs whole conversions with the real encoder, with events delivered through the event loop, and
 * checks the files that come out. `GreenBox` builds a one-layer watermark. `FirstFrameRgb`,
 * `PixelAt` and `Near` read the first output frame as raw RGB through ffmpeg and compare pixels
 * with a tolerance. `ActionOnFirstRender` is a layer that runs a callback the first time any of
 * its clones is drawn, which lets a test act at a known point in a running conversion. The tests
 * cover the drawn watermark, a source vanishing mid-run, each after-done choice, output beside the
 * sources, and an output name taken during a run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <mutex>

#include "layers/SignLayer.h"
#include "run_fixture.h"

// Whole runs with the real encoder: tiny clips converted to AVI, the events
// coming from the encoder through the event loop.

namespace {

using media_fixtures::RunTool;

// A filled green rectangle from (20, 20) to (120, 80).
WatermarkLayers GreenBox() {
    WatermarkLayers layers;
    // The corner points are stored as fixed-point values, converted with FloatToFixed.
    auto box = std::make_unique<TSignLayer>(TShapeKind::Rectangle);
    box->State.Points = {{FloatToFixed(20), FloatToFixed(20)},
                         {FloatToFixed(120), FloatToFixed(80)}};
    box->State.LineColor = MakeColor(0, 255, 0);
    box->State.FillColor = MakeColor(0, 255, 0);
    box->State.LineWidth = 3;
    // Filled is an integer flag; 1 fills the inside with FillColor.
    box->State.Filled = 1;
    layers.InsertTop(std::move(box));
    return layers;
}

// The first frame of a video as 24-bit RGB.
QByteArray FirstFrameRgb(const QString& path) {
    // Decodes only the first video frame and writes it as rgb24 to standard output; a 160 x 120
    // frame is 57,600 bytes.
    return RunTool("ffmpeg", {"-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo",
                              "-pix_fmt", "rgb24", "-"})
        .out;
}

QRgb PixelAt(const QByteArray& rgb, int width, int x, int y) {
    // Three bytes per pixel, row by row: (70, 50) in a 160-wide frame starts at (50 x 160 + 70) x
    // 3 = 24,210.
    const int i = (y * width + x) * 3;
    // A buffer too short for the pixel gives 0 instead of reading past its end.
    if (i + 2 >= rgb.size()) return 0;
    return qRgb(uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2]));
}

bool Near(QRgb a, QRgb b) {
    // Each channel may differ by less than 40, allowing for lossy encoding and colour conversion.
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
    // This Start takes the watermark layers and effect settings directly, instead of using the
    // fixture's document.
    ASSERT_TRUE(run->Start(inputs, live, EffectSettings{}));
    // The run draws its own copy: what the editors do now does not reach it.
    live.Clear();

    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(failed.isEmpty());
    const QStringList expected{out.filePath("run_blue_(new).avi"), out.filePath("run_b_(new).avi")};
    EXPECT_EQ(finished, expected);
    // OpenDestination selects the last finished output, once.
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
        // The output keeps the source's 160 x 120 size.
        EXPECT_EQ(video["width"].toInt(), 160);
        EXPECT_EQ(video["height"].toInt(), 120);
    }
    const QByteArray frame = FirstFrameRgb(expected.front());
    ASSERT_EQ(frame.size(), 160 * 120 * 3);
    // (70, 50) lies inside the box, which spans x 20 to 120 and y 20 to 80; the other two points
    // lie outside it.
    EXPECT_TRUE(Near(PixelAt(frame, 160, 70, 50), qRgb(0, 255, 0)));  // the box
    EXPECT_TRUE(Near(PixelAt(frame, 160, 5, 5), qRgb(0, 0, 255)));    // the source around it
    EXPECT_TRUE(Near(PixelAt(frame, 160, 150, 110), qRgb(0, 0, 255)));
}

namespace {

// Draws nothing; the first time any copy of it draws (on the conversion's
// thread), runs `action`.
class ActionOnFirstRender : public KeyframedLayer<TMySign_LAYER> {
  public:
    // The callback lives in a shared block, so every clone made from this layer refers to the same
    // action and once flag.
    explicit ActionOnFirstRender(std::function<void()> action)
        : KeyframedLayer(LayerKind::Sign), shared_(std::make_shared<Shared>()) {
        shared_->action = std::move(action);
    }
    void Render(QImage&, uint8_t, int64_t) override {
        // call_once runs the action at most once across all clones and threads; later renders do
        // nothing.
        std::call_once(shared_->once, shared_->action);
    }
    std::unique_ptr<TLayer> Clone() const override {
        // Copying the layer copies the shared pointer, so the clone keeps the same Shared block.
        return std::make_unique<ActionOnFirstRender>(*this);
    }

  private:
    struct Shared {
        std::function<void()> action;
        std::once_flag once;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace

TEST_F(RunFixture, AFileFailingWhileRunningLeavesTheOthersAndTheAfterDoneOut) {
    // The clips are copied into a scratch folder, so deleting one leaves the fixture's clips
    // intact for other tests.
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
    // The second input disappears while the first is converted, before its
    // own task opens it: a layer that draws nothing removes it at the run's
    // first picture.
    WatermarkLayers remover;
    // The path is captured by value because the action runs later, on the conversion's thread.
    remover.InsertTop(std::make_unique<ActionOnFirstRender>(
        [path = jobs[1].SourcePath] { QFile::remove(path); }));
    ASSERT_TRUE(run->Start(inputs, remover, EffectSettings{}));

    ASSERT_TRUE(WaitUntilClosed());
    // Only task 1 fails; tasks 0 and 2 still produce their files.
    EXPECT_EQ(failed, QList<int>{1});
    EXPECT_EQ(finished,
              QStringList({out.filePath("run_a_(new).avi"), out.filePath("run_c_(new).avi")}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Tessaly");
    EXPECT_EQ(messages[0].kind, RunMessageKind::Warning);
    EXPECT_FALSE(messages[0].text.isEmpty());
    EXPECT_TRUE(run->RunStopped());
    // One failure is enough to cancel the ShutDown after-done action.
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
    // Only NoAction produces a finish report; every other choice records its calls and shows
    // nothing.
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
        // Removing the output lets the next case write the same name again, instead of a numbered
        // one.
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
    // Beside the sources, the selection still points at the last file written.
    EXPECT_EQ(actions.calls, QStringList{"select " + finished.back()});
    for (const QString& file : finished) QFile::remove(file);
}

TEST_F(RunFixture, ANameTakenBeforeItsTaskStartsGivesTheNextOne) {
    // Three seconds, so the first task surely still runs (held by the pause)
    // when another run creates the second job's planned file.
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = "run_long.mp4";
    recipe.width = 160;
    recipe.height = 120;
    recipe.seconds = "3";
    const ProbeResult longer = ProbeVideoFile(media_fixtures::MakeVideo(recipe));
    ASSERT_TRUE(longer.job.has_value()) << longer.error.toStdString();
    // The long clip comes first, so the second job's task has not started yet when its planned
    // name is taken.
    ASSERT_TRUE(run->Start(Inputs({*longer.job, Job("run_b.mp4")})));
    run->Pause();
    // While paused, a file is written under the name the second task plans to use.
    QFile other(out.filePath("run_b_(new).avi"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("another run's");
    other.close();
    run->Resume();

    ASSERT_TRUE(WaitUntilClosed());
    // The taken name makes the second task use the next free one, numbered 1.
    const QString used = out.filePath("run_b_(new_1).avi");
    EXPECT_EQ(finished, QStringList({out.filePath("run_long_(new).avi"), used}));
    EXPECT_EQ(run->LastOutputFile(), used);
    EXPECT_TRUE(run->ClipLine().endsWith("run_b_(new_1).avi")) << run->ClipLine().toStdString();
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    // The other run's file is left untouched.
    EXPECT_EQ(other.readAll(), "another run's");
}
