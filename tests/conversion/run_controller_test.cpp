/*
 * Tests the run controller's bookkeeping: starting a run, skipping jobs that cannot become tasks,
 * file and total percentages, the run clock, reactions to task ends and failures, and stopping.
 * The free functions `ClipLine` and `FormatRunTime` are checked on their own. `RunFixture`
 * provides the controller over a real encoder and records the messages, reports, finished files
 * and after-done calls it produces. Each test calls `Start` first; `OnProgress`, `Tick`,
 * `OnTerminated`, `Pause`, `Resume` and `Stop` then act on the run that `Start` set up.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "conversion/RunProgress.h"
#include "run_fixture.h"

// The run's logic, driven by calling the controller's event handlers: the
// controller starts a real run of tiny clips, but the tests never let the
// event loop deliver the encoder's own events until they say so, so every
// event the controller sees is the test's.

TEST(RunProgress, ClipLineShortensOnlyThePath) {
    // Counters are one-based, so index 0 of 1 shows as [1/1]; a short path is kept whole.
    EXPECT_EQ(ClipLine(0, 1, "/v/clip_(new).avi"), "Current Clip [1/1]: /v/clip_(new).avi");
    // The 83-character line is shortened by replacing the middle folders with "..", keeping the
    // first three folders and the file name, for 56 characters.
    EXPECT_EQ(ClipLine(1, 3, "/home/user/Videos/converted/holiday/2023/summer/beach_(new).avi"),
              "Current Clip [2/3]: /home/user/Videos/../beach_(new).avi");
    // A name too long for any folder to help is cut, and the counter stays
    // whole: its slash is no folder separator.
    const QString name = QString(60, 'n') + ".avi";
    // "Current Clip [10/12]: /" plus the 64-character name is 87 characters. "/data" is dropped
    // entirely, and the line is cut to 63 characters plus "..".
    EXPECT_EQ(ClipLine(9, 12, "/data/" + name), ("Current Clip [10/12]: /" + name).left(63) + "..");
}

TEST(RunProgress, RunTimeIsHoursMinutesSeconds) {
    EXPECT_EQ(FormatRunTime(0), "00:00:00");
    // The argument is in microseconds and is truncated, not rounded: 90,999,999 is 90 whole
    // seconds.
    EXPECT_EQ(FormatRunTime(90'999'999), "00:01:30");
    // 90061 s = 25 h + 1 min + 1 s; hours run past 24.
    EXPECT_EQ(FormatRunTime(int64_t{90061} * 1'000'000), "25:01:01");  // not wrapped at 24
}

TEST_F(RunFixture, MissingOutputFolderCreatesNoTask) {
    RunInputs inputs = Inputs({Job("run_a.mp4")});
    inputs.choices.folder = out.filePath("gone");
    // A missing output folder makes Start fail before any encoder task is made, and shows one
    // information message.
    EXPECT_FALSE(run->Start(inputs));
    EXPECT_EQ(messages, std::vector<ShownMessage>({{"Can not find the output folder, please "
                                                    "reselect an output folder.",
                                                    "Tips", RunMessageKind::Information}}));
    EXPECT_EQ(encoder.TaskCount(), 0);
    EXPECT_EQ(run->State(), RunState::Ready);

    // Beside the sources, no folder is needed.
    inputs.choices.toFolder = false;
    messages.clear();
    // With toFolder off, the folder is not checked, and the output lands in the source's own
    // folder.
    EXPECT_TRUE(run->Start(inputs));
    EXPECT_TRUE(messages.empty());
    const QString written = encoder.TaskOutputFile(0);
    EXPECT_EQ(QFileInfo(written).absolutePath(),
              QFileInfo(inputs.jobs[0].SourcePath).absolutePath());
    // Stopping and removing the written file keeps the shared source folder free for later tests.
    run->Stop();
    QFile::remove(written);
}

TEST_F(RunFixture, JobsThatCannotBecomeTasksAreReportedAndSkipped) {
    // FLV cannot carry FLAC: refused for the job with sound only.
    RunInputs inputs =
        Inputs({Job("run_a.mp4"), MissingJob(), Job("run_sound.mp4", true), Job("run_b.mp4")});
    inputs.choices.format = "FLV  (*.flv) Flash Video";
    inputs.choices.audioEncoder = "FLAC";
    // Records every file gauge value emitted while Start sets up the jobs.
    std::vector<int> gauge;
    QObject::connect(run.get(), &RunController::filePercentChanged,
                     [&](int p) { gauge.push_back(p); });
    ASSERT_TRUE(run->Start(inputs));

    // One message for the missing file and one for the container that cannot take the sound job's
    // FLAC audio; both are plain messages under the program's caption.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.startsWith("File open error: ")) << messages[0];
    EXPECT_GT(messages[0].text.size(), QString("File open error: ").size());
    EXPECT_EQ(messages[1].text,
              "Cannot do Run, error: The \"flv\" container cannot hold flac audio");
    for (const ShownMessage& m : messages) {
        EXPECT_EQ(m.caption, "Tessaly");
        EXPECT_EQ(m.kind, RunMessageKind::Plain);
    }
    // Only jobs 0 and 3 became tasks, and TaskJob maps each task index back to its job index.
    EXPECT_EQ(run->TaskCount(), 2);
    EXPECT_EQ(encoder.TaskCount(), 2);
    EXPECT_EQ(run->TaskJob(0), 0);
    EXPECT_EQ(run->TaskJob(1), 3);
    // The file gauge walks through the jobs while they are set up: b x (100 div 4).
    EXPECT_EQ(gauge, std::vector<int>({0, 0, 25, 50, 75, 0}));
    EXPECT_EQ(run->State(), RunState::Running);
}

TEST_F(RunFixture, WhenNoJobBecomesATaskNothingRuns) {
    RunInputs inputs = Inputs({MissingJob(), MissingJob()});
    inputs.options.afterDone = static_cast<int>(AfterDoneChoice::ShutDown);
    // Start fails when every job is refused, even with an after-done choice of ShutDown.
    ASSERT_FALSE(run->Start(inputs));
    EXPECT_EQ(run->State(), RunState::Ready);
    EXPECT_FALSE(encoder.IsRunning());
    EXPECT_EQ(encoder.TaskCount(), 0);
    // The predicate is never true, so this only lets 100 ms pass for any late events to show up.
    WaitFor([] { return false; }, 100);
    // The two refusals and nothing else: no finish message, no after-done.
    ASSERT_EQ(messages.size(), 2u);
    for (const ShownMessage& m : messages) EXPECT_TRUE(m.text.startsWith("File open error: "));
    EXPECT_TRUE(actions.calls.isEmpty());
}

TEST_F(RunFixture, TotalProgressOfThreeJobs) {
    ASSERT_TRUE(run->Start(Inputs({Job("run_a.mp4"), Job("run_b.mp4"), Job("run_c.mp4")})));
    struct Step {
        int task;
        qint64 position, duration;
        int file, total, tray;
    };
    // The three jobs are equally long, so total = (task + position / duration) / 3. For example,
    // 0.5 / 3 gives 17, 1.5 / 3 gives 50 and 2 / 3 gives 67. The tray picture is total / 10
    // rounded down: 67 gives 6.
    const Step steps[] = {
        {0, 250'000, 500'000, 50, 17, 1},  {0, 500'000, 500'000, 100, 33, 3},
        {1, 0, 500'000, 0, 33, 3},         {1, 250'000, 500'000, 50, 50, 5},
        {1, 500'000, 500'000, 100, 67, 6}, {2, 500'000, 500'000, 100, 100, 10},
    };
    for (const Step& s : steps) {
        run->OnProgress(s.task, s.position, s.duration);
        EXPECT_EQ(run->FilePercent(), s.file) << s.task << " " << s.position;
        EXPECT_EQ(run->TotalPercent(), s.total) << s.task << " " << s.position;
        EXPECT_EQ(run->TrayPicture(), s.tray) << s.task << " " << s.position;
        // The clip line follows the task named in the latest progress event.
        EXPECT_TRUE(run->ClipLine().startsWith(QString("Current Clip [%1/3]: ").arg(s.task + 1)));
    }
    // The clip line names the planned output file, not the source.
    EXPECT_TRUE(run->ClipLine().endsWith("/run_c_(new).avi")) << run->ClipLine().toStdString();
    // No Tick was called, so both clock texts are still zero.
    EXPECT_EQ(run->TrayHint(), run->ClipLine() +
                                   "\nElapsed time:00:00:00\nRemaining time:00:00:00\n100 % "
                                   "Processed");
}

TEST_F(RunFixture, FileBarWithoutDurationStaysAtZero) {
    ASSERT_TRUE(run->Start(Inputs({Job("run_a.mp4")})));
    // A duration of zero or less gives 0 % rather than dividing by it.
    run->OnProgress(0, 300'000, 0);
    EXPECT_EQ(run->FilePercent(), 0);
    run->OnProgress(0, 300'000, 600'000);
    EXPECT_EQ(run->FilePercent(), 50);
    run->OnProgress(0, 400'000, -1);
    EXPECT_EQ(run->FilePercent(), 0);
    // An event before the start is ignored as a whole; one past the stated
    // duration stops at 100 %.
    run->OnProgress(0, 300'000, 600'000);
    run->OnProgress(0, -40'000, 600'000);
    EXPECT_EQ(run->FilePercent(), 50);
    run->OnProgress(0, 640'000, 600'000);
    EXPECT_EQ(run->FilePercent(), 100);
    // With one job, total progress follows the file's capped 100 %.
    EXPECT_EQ(run->TotalPercent(), 100);
}

TEST_F(RunFixture, ClockCountsRunningSecondsAndEstimatesTheRest) {
    ASSERT_TRUE(run->Start(Inputs({Job("run_a.mp4")})));
    // Each Tick adds one second of run time while running.
    for (int s = 0; s < 10; ++s) run->Tick();
    EXPECT_EQ(run->ElapsedText(), "00:00:10");
    EXPECT_EQ(run->RemainingText(), "??:??:??");  // 0 % after 10 s

    run->OnProgress(0, 125'000, 500'000);  // 25 %
    for (int s = 0; s < 20; ++s) run->Tick();
    EXPECT_EQ(run->ElapsedText(), "00:00:30");
    // The estimate is round(elapsed x (100 - p) / p), so 30 s at 25 % gives 90 s.
    EXPECT_EQ(run->RemainingText(), "00:01:30");  // round(75 / 25 x 30 s)

    // A paused minute is no run time.
    run->Pause();
    EXPECT_EQ(run->State(), RunState::Paused);
    for (int s = 0; s < 60; ++s) run->Tick();
    // Elapsed time is kept in microseconds: 30 s is 30,000,000.
    EXPECT_EQ(run->ElapsedTime(), 30'000'000);
    EXPECT_EQ(run->ElapsedText(), "00:00:30");
    run->Resume();
    EXPECT_EQ(run->State(), RunState::Running);
    run->Tick();
    EXPECT_EQ(run->ElapsedText(), "00:00:31");
    // After resuming: 31 s at 25 % gives round(31 x 3) = 93 s.
    EXPECT_EQ(run->RemainingText(), "00:01:33");

    // At 100 % the last estimate stays.
    run->OnProgress(0, 500'000, 500'000);
    run->Tick();
    EXPECT_EQ(run->ElapsedText(), "00:00:32");
    // At 100 % the estimate is not recomputed, so it keeps its last value instead of dropping to
    // zero.
    EXPECT_EQ(run->RemainingText(), "00:01:33");
}

TEST_F(RunFixture, AnErrorInTheSecondOfThreeFiles) {
    const AfterDoneChoice choices[] = {AfterDoneChoice::NoAction, AfterDoneChoice::OpenDestination,
                                       AfterDoneChoice::ShutDown};
    // The same failure is checked under each after-done choice; the recorders are cleared first so
    // each round stands alone.
    for (AfterDoneChoice choice : choices) {
        SCOPED_TRACE(static_cast<int>(choice));
        messages.clear();
        reports.clear();
        finished.clear();
        restores = 0;
        RunInputs inputs = Inputs({Job("run_a.mp4"), Job("run_b.mp4"), Job("run_c.mp4")});
        inputs.options.afterDone = static_cast<int>(choice);
        ASSERT_TRUE(run->Start(inputs));

        run->OnTerminated(Finished(0));
        // A failed task shows a warning with its error, marks the run as stopped and requests one
        // restore, while the encoder goes on.
        run->OnTerminated(Failed(1, "Cannot decode run_b.mp4"));
        EXPECT_EQ(messages, std::vector<ShownMessage>(
                                {{"Cannot decode run_b.mp4", "Tessaly", RunMessageKind::Warning}}));
        EXPECT_TRUE(run->RunStopped());
        EXPECT_EQ(restores, 1);
        // The run goes on with the third file.
        EXPECT_TRUE(encoder.IsRunning());
        EXPECT_EQ(run->State(), RunState::Running);
        run->OnTerminated(Finished(2));
        EXPECT_EQ(run->LastOutputFile(), out.filePath("run_c_(new).avi"));
        // Tasks 0 and 2 count as finished; the failed task 1 does not.
        EXPECT_EQ(finished.size(), 2);

        // A terminate info with neither flag set is what moves the run to Finished here.
        run->OnTerminated(TTerminateInfo{});
        EXPECT_EQ(run->State(), RunState::Finished);
        EXPECT_EQ(run->FilePercent(), 100);
        EXPECT_EQ(run->TotalPercent(), 100);
        EXPECT_EQ(run->TrayPicture(), 10);
        // After the end, the tray hint gives only the percentage and the failure count.
        EXPECT_EQ(run->TrayHint(), "100 % Processed\n1 failed");
        ASSERT_TRUE(WaitUntilClosed());
        // Because a task failed, no after-done action runs, even for ShutDown.
        EXPECT_TRUE(actions.calls.isEmpty());
        // Whatever the after-done choice, the end says what failed.
        EXPECT_EQ(messages.size(), 1u);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].Headline(),
                  "Watermarking process has finished with problems: 2 of 3 files converted, "
                  "1 failed.");
        ASSERT_EQ(reports[0].Jobs().size(), 3u);
        EXPECT_EQ(reports[0].Jobs()[1].result, JobResult::Failed);
        EXPECT_EQ(reports[0].Jobs()[1].reason, "Cannot decode run_b.mp4");
        EXPECT_EQ(reports[0].Jobs()[2].result, JobResult::Converted);
        EXPECT_FALSE(encoder.IsRunning());
        EXPECT_EQ(encoder.TaskCount(), 0);
        // The outputs are cleared so the next round's planned names are free again.
        for (const QString& name : QDir(out.path()).entryList(QDir::Files))
            QFile::remove(out.filePath(name));
    }
}

TEST_F(RunFixture, FinishedFilesPlayTheChimeAndAMissingOneIsSilent) {
    struct Case {
        bool sound;
        QString file;
        bool plays;
    };
    const Case cases[] = {
        {true, Chime(), true},
        {true, out.filePath("no such sound.wav"), false},
        {false, Chime(), false},
    };
    for (const Case& c : cases) {
        RunInputs inputs = Inputs({Job("run_a.mp4")});
        inputs.options.sound = c.sound;
        inputs.options.soundFile = c.file;
        ASSERT_TRUE(run->Start(inputs));
        run->OnTerminated(Finished(0));
        // The chime plays only when sound is on and its file exists; a missing file is silent and
        // shows no message.
        EXPECT_EQ(run->Sound().IsPlaying(), c.plays) << c.file.toStdString();
        EXPECT_EQ(run->FilePercent(), 100);
        EXPECT_TRUE(messages.empty());
        run->Stop();
        QFile::remove(out.filePath("run_a_(new).avi"));
    }
}

TEST_F(RunFixture, StopClosesTheRunWithoutAfterDone) {
    RunInputs inputs = Inputs({Job("run_a.mp4"), Job("run_b.mp4")});
    inputs.options.afterDone = static_cast<int>(AfterDoneChoice::ShutDown);
    std::vector<RunState> states;
    QObject::connect(run.get(), &RunController::stateChanged,
                     [&](RunState s) { states.push_back(s); });
    ASSERT_TRUE(run->Start(inputs));
    run->Stop();
    // Stop jumps from Running straight to Closed, without passing through Finished.
    EXPECT_EQ(states, std::vector<RunState>({RunState::Running, RunState::Closed}));
    EXPECT_TRUE(run->RunStopped());
    EXPECT_FALSE(encoder.IsRunning());
    EXPECT_EQ(encoder.TaskCount(), 0);
    // Nothing of the stopped run arrives any more.
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(actions.calls.isEmpty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(run->State(), RunState::Closed);

    // The next Start begins a fresh run: RunStopped cleared, clock at zero.
    inputs.options.afterDone = static_cast<int>(AfterDoneChoice::NoAction);
    ASSERT_TRUE(run->Start(inputs));
    EXPECT_FALSE(run->RunStopped());
    // A new Start resets the stopped flag, the clock and the task list.
    EXPECT_EQ(run->ElapsedTime(), 0);
    EXPECT_EQ(run->TaskCount(), 2);
    EXPECT_TRUE(run->ClipLine().startsWith("Current Clip [1/2]: "));
}
