/*
 * A test fixture that builds a `RunController` over a real `Encoder`, a `RecordingAfterDone`, a
 * `WatermarkDocument` and an `OldFilm`. SetUp connects the controller's message, task-finished,
 * task-failed, restore and report signals to the plain containers that the tests read and clear.
 * The helpers build inputs: `Job` makes and probes a tiny clip, `MissingJob` points at a file that
 * is never written, and `Inputs` fills the run choices. `Finished` and `Failed` build the
 * terminate events the tests feed to `OnTerminated`.
 */
#pragma once
// A run controller over the real encoder, with tiny real videos, an output
// folder of its own, a recording stand-in for the after-done actions and a
// record of everything the controller asked to be shown.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "conversion/Probe.h"
#include "conversion/RunController.h"
#include "effects/OldFilm.h"
#include "effects/WatermarkDocument.h"
#include "media/Encoder.h"
#include "media_fixtures.h"
#include "run_test_support.h"

struct ShownMessage {
    QString text;
    QString caption;
    RunMessageKind kind;
    // The defaulted equality lets whole vectors of messages be compared in a single assertion.
    bool operator==(const ShownMessage&) const = default;
};

// Prints a message in failed assertions, with the kind shown as its integer value.
inline std::ostream& operator<<(std::ostream& os, const ShownMessage& m) {
    return os << '"' << m.text.toStdString() << "\" [" << m.caption.toStdString() << ", "
              << static_cast<int>(m.kind) << ']';
}

class RunFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(out.isValid());
        // The controller is built over the fixture's encoder, actions, document and film, which
        // are declared before it.
        run = std::make_unique<RunController>(encoder, actions, document, film);
        QObject::connect(run.get(), &RunController::message,
                         [this](const QString& text, const QString& caption, RunMessageKind kind) {
                             messages.push_back({text, caption, kind});
                         });
        QObject::connect(run.get(), &RunController::taskFinished,
                         [this](int, const QString& file) { finished << file; });
        QObject::connect(run.get(), &RunController::taskFailed,
                         [this](int task, const QString&) { failed << task; });
        QObject::connect(run.get(), &RunController::restoreRequested, [this] { ++restores; });
        QObject::connect(run.get(), &RunController::reportReady,
                         [this](const RunReport& report) { reports.push_back(report); });
    }

    // Destroys the controller inside TearDown, while every member it was built over still exists.
    void TearDown() override { run.reset(); }

    // A 0.5 s 160 x 120 clip (made once per program), probed as the job list
    // would.
    static TList_item Job(const QString& name, bool audio = false,
                          const QString& source = "testsrc2") {
        QString errors;
        media_fixtures::VideoRecipe recipe;
        recipe.fileName = name;
        recipe.source = source;
        recipe.width = 160;
        recipe.height = 120;
        recipe.seconds = "0.5";
        recipe.audio = audio;
        const QString path = media_fixtures::MakeVideo(recipe, &errors);
        EXPECT_FALSE(path.isEmpty()) << errors.toStdString();
        ProbeResult probed = ProbeVideoFile(path);
        EXPECT_TRUE(probed.job.has_value()) << probed.error.toStdString();
        // A failed probe yields an empty record once the expectation has reported it, so the test
        // carries on instead of throwing.
        return probed.job.value_or(TList_item{});
    }

    // A job whose file is gone.
    static TList_item MissingJob() {
        TList_item job;
        // The scratch file is never written, so opening it fails; the size is filled in as a probe
        // would.
        job.SourcePath = media_fixtures::ScratchPath("missing.mp4");
        job.Width = 160;
        job.Height = 120;
        return job;
    }

    // The jobs into `out` as AVI, no sound, no after-done action.
    RunInputs Inputs(std::vector<TList_item> jobs) const {
        RunInputs inputs;
        inputs.jobs = std::move(jobs);
        inputs.choices.folder = out.path();
        inputs.options.afterDone = static_cast<int>(AfterDoneChoice::NoAction);
        inputs.options.sound = false;
        // The output folder is set both in the choices and in the options.
        inputs.options.outputDir = out.path();
        return inputs;
    }

    bool WaitUntilClosed(int timeoutMs = 60000) {
        // Polls the controller until it reaches Closed or the time runs out, and returns whether
        // it got there.
        return WaitFor([&] { return run->State() == RunState::Closed; }, timeoutMs);
    }

    static TTerminateInfo Finished(int task) {
        TTerminateInfo info;
        info.task = task;
        info.finished = true;
        return info;
    }
    static TTerminateInfo Failed(int task, const QString& error) {
        TTerminateInfo info;
        info.task = task;
        // Only the task index, one flag and, for a failure, the error text are set; every other
        // field keeps its default.
        info.failed = true;
        info.error = error;
        return info;
    }

    QTemporaryDir out;
    WatermarkDocument document;  // the watermark a plain Start draws
    OldFilm film;
    Encoder encoder;
    RecordingAfterDone actions;
    std::unique_ptr<RunController> run;
    std::vector<ShownMessage> messages;
    std::vector<RunReport> reports;  // the ends told
    // Output files in the order their taskFinished signals came.
    QStringList finished;
    // Indices of the tasks reported as failed.
    QList<int> failed;
    int restores = 0;
};
