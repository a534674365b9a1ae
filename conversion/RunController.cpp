/*
 * Drives one batch run, from start through to the after-done action, as a small state machine
 * (Ready, Running, Paused, Finished, Closed), and turns the encoder's signals into progress texts,
 * tray hints and a per-job report. Start builds a watermark pass and one encoder task per job, and
 * keeps a table from task number to job index and output file; progress and termination signals
 * are looked up in that table. The report is fed through the controller's own jobSkipped,
 * taskFinished and taskFailed signals. When the encoder reports that all tasks have ended, a
 * one-shot timer defers CloseRun, which shows the report and runs the after-done action unless the
 * run was stopped or a task failed.
 */
#include "conversion/RunController.h"

#include <QFileInfo>
#include <algorithm>

#include "conversion/RunProgress.h"
#include "conversion/TaskCreation.h"
#include "conversion/WatermarkPass.h"
#include "effects/OldFilm.h"
#include "effects/WatermarkDocument.h"
#include "layers/Geometry.h"

namespace {

// elapsed_ grows by kSecond on each tick of this 1000 ms clock.
constexpr int kClockMs = 1000;
// Because the single-shot delay passes through the event loop, CloseRun runs only after EndOfAll
// and the signal handler that called it have returned.
constexpr int kEndDelayMs = 1;
constexpr int64_t kSecond = 1'000'000;

constexpr char kMissingFolder[] =
    "Can not find the output folder, please reselect an output folder.";
constexpr char kTips[] = "Tips";

}  // namespace

RunController::RunController(Encoder& encoder, AfterDoneActions& afterDone,
                             const WatermarkDocument& document, OldFilm& film, QObject* parent)
    : QObject(parent), encoder_(encoder), afterDone_(afterDone), document_(document), film_(film) {
    clock_.setInterval(kClockMs);
    connect(&clock_, &QTimer::timeout, this, &RunController::Tick);
    endTimer_.setSingleShot(true);
    endTimer_.setInterval(kEndDelayMs);
    connect(&endTimer_, &QTimer::timeout, this, &RunController::CloseRun);
    connect(&encoder_, &Encoder::progress, this, &RunController::OnProgress);
    connect(&encoder_, &Encoder::terminated, this, &RunController::OnTerminated);
    // The report follows the jobs' ends while their tasks are still known.
    connect(this, &RunController::jobSkipped, this,
            [this](int job, const QString& error) { report_.Failed(job, error); });
    connect(this, &RunController::taskFinished, this,
            [this](int task, const QString& output) { report_.Converted(TaskJob(task), output); });
    connect(this, &RunController::taskFailed, this, [this](int task, const QString& error) {
        // A failed task's output file, whether planned or last reported, goes to the report with
        // its error.
        report_.Failed(TaskJob(task), error, tasks_[static_cast<size_t>(task)].outputFile);
    });
    // Prepare(0) leaves the controller in Ready with all displays at zero, so the first Start does
    // not have to come from Closed.
    Prepare(0);
}

RunController::~RunController() {
    if (Active()) encoder_.Stop();
}

// Every counter is reset and every display is pushed back to zero through its signal. jobCount
// only fills the clip line, for example "Current Clip [1/3]: ".
void RunController::Prepare(int jobCount) {
    runStopped_ = false;
    elapsed_ = 0;
    remaining_ = 0;
    remainingKnown_ = true;
    clock_.stop();
    endTimer_.stop();
    tasks_.clear();
    clipLine_ = QStringLiteral("Current Clip [1/%1]: ").arg(jobCount);
    emit clipLineChanged(clipLine_);
    elapsedText_ = FormatRunTime(0);
    emit elapsedChanged(elapsedText_);
    remainingText_ = FormatRunTime(0);
    emit remainingChanged(remainingText_);
    SetFilePercent(0);
    SetTotalPercent(0);
    SetState(RunState::Ready);
}

bool RunController::Start(const RunInputs& inputs) {
    return Start(inputs, document_.Layers(), document_.Effects());
}

bool RunController::Start(const RunInputs& inputs, const WatermarkLayers& layers,
                          const EffectSettings& effects) {
    // After a closed run, Start prepares again. In Running, Paused or Finished it refuses and
    // returns false.
    if (state_ == RunState::Closed) Prepare(static_cast<int>(inputs.jobs.size()));
    if (state_ != RunState::Ready) return false;
    // In "To Folder " mode the destination must already be a directory; nothing is created and the
    // state stays Ready.
    if (inputs.choices.toFolder && !QFileInfo(inputs.choices.folder).isDir()) {
        emit message(kMissingFolder, kTips, RunMessageKind::Information);
        return false;
    }
    options_ = inputs.options;
    // The priority is clamped to 0..5 before the cast, so an option of 9 becomes 5.
    encoder_.SetPriority(static_cast<EncoderPriority>(std::clamp(options_.priority, 0, 5)));

    // The run draws on its own copy of the watermark, taken now, while the
    // live one stays with the editors; every task shares it.
    const WatermarkHook hook = MakeWatermarkPass(layers, effects, film_);
    film_.RewindClip();

    // The file gauge doubles as a preparation gauge: CreateTasks advances it for each job, and it
    // is reset to 0 before encoding starts.
    SetFilePercent(0);
    report_.Begin(inputs.jobs);
    CreateTasks(inputs, hook);
    SetFilePercent(0);
    lastOutputFile_.clear();
    if (tasks_.empty() || !encoder_.Start()) {
        // Every job was refused and reported: nothing to run, and no
        // after-done action for a run that converted nothing. The window
        // stays open for other choices.
        encoder_.ClearTasks();
        tasks_.clear();
        SetState(RunState::Ready);
        return false;
    }
    SetState(RunState::Running);
    clock_.start();
    return true;
}

void RunController::CreateTasks(const RunInputs& inputs, const WatermarkHook& hook) {
    encoder_.ClearTasks();
    tasks_.clear();
    // profiles is indexed like inputs.jobs, so profiles[b] belongs to job b.
    const std::vector<Profile> profiles = BuildRunProfiles(inputs.choices, inputs.jobs);
    const int jobCount = static_cast<int>(inputs.jobs.size());
    for (int b = 0; b < jobCount; ++b) {
        const Profile& profile = profiles[static_cast<size_t>(b)];
        QString error;
        // A negative task number means the encoder refused the job. The error becomes a message
        // and, through jobSkipped, a report entry under the job index.
        const int task = CreateTask(encoder_, profile, hook, &error);
        if (task < 0) {
            emit message(error, kProgramTitle, RunMessageKind::Plain);
            emit jobSkipped(b, error);
        } else {
            // Task numbers come from the encoder, so the table grows to fit each one, and any gaps
            // keep default entries.
            tasks_.resize(std::max<size_t>(tasks_.size(), static_cast<size_t>(task) + 1));
            tasks_[static_cast<size_t>(task)] = {b, profile.output.OutputFileName};
        }
        // The gauge advances by the integer 100 / jobCount per job, so 3 jobs give 0, 33 and 66.
        // The loop never runs with jobCount 0, so this never divides by zero.
        SetFilePercent(b * (100 / jobCount));
    }
}

void RunController::Pause() {
    // Only a running run can pause, and stopping the clock keeps paused time out of the elapsed
    // count.
    if (state_ != RunState::Running) return;
    encoder_.Pause();
    clock_.stop();
    SetState(RunState::Paused);
}

void RunController::Resume() {
    if (state_ != RunState::Paused) return;
    encoder_.Resume();
    SetState(RunState::Running);
    clock_.start();
}

void RunController::Stop() {
    // Active is read before anything changes, so the report is produced only for a run that was
    // still going. On an idle controller, Stop just clears and closes.
    const bool stoppedRun = Active();
    runStopped_ = true;
    clock_.stop();
    endTimer_.stop();
    encoder_.Stop();
    if (stoppedRun) {
        // Measured once the encoder has finished the partial file.
        std::vector<std::pair<int, QString>> tasks;
        for (const Task& task : tasks_) tasks.emplace_back(task.job, task.outputFile);
        report_.Stopped(tasks);
        emit reportReady(report_);
    }
    encoder_.ClearTasks();
    tasks_.clear();
    // The state becomes Closed, so the next Start calls Prepare first.
    SetState(RunState::Closed);
}

void RunController::OnProgress(int task, qint64 position, qint64 duration) {
    const int n = static_cast<int>(tasks_.size());
    // Signals for a task outside the table are dropped, as is a negative percent from FilePercent.
    if (!Active() || task < 0 || task >= n) return;
    const int p = ::FilePercent(position, duration);
    if (p < 0) return;
    SetFilePercent(p);
    // The name the task created its file under, which is the planned one
    // unless another run took that meanwhile.
    Task& current = tasks_[static_cast<size_t>(task)];
    current.outputFile = encoder_.TaskOutputFile(task);
    clipLine_ = ::ClipLine(task, n, current.outputFile);
    emit clipLineChanged(clipLine_);
    const int t = ::TotalPercent(p, task, n);
    SetTotalPercent(t);
    // The tray picture is the total in tenths, so 73 % shows picture 7.
    SetTray(t / 10, clipLine_ + QStringLiteral("\nElapsed time:") + elapsedText_ +
                        QStringLiteral("\nRemaining time:") + remainingText_ +
                        QStringLiteral("\n%1 % Processed").arg(t) + FailureLine());
}

QString RunController::FailureLine() const {
    // The line is empty when nothing failed, so hints mention failures only when there are any.
    const int failed = report_.Count(JobResult::Failed);
    return failed ? QStringLiteral("\n%1 failed").arg(failed) : QString();
}

void RunController::Tick() {
    if (state_ != RunState::Running) return;
    // elapsed_ grows only while Running, because the clock stops when paused and Tick checks the
    // state as well.
    elapsed_ += kSecond;
    elapsedText_ = FormatRunTime(elapsed_);
    emit elapsedChanged(elapsedText_);
    const int v = totalPercent_;
    const int r = 100 - v;
    // At 100 % the last estimate stays.
    if (r > 0) {
        remainingKnown_ = v > 0;
        // remaining is elapsed times (100 - v) / v: 25 % done after 60 s estimates 180 s more. At
        // 0 % the estimate is unknown.
        if (remainingKnown_) remaining_ = RoundToInt(double(r) / double(v) * double(elapsed_));
    }
    ShowRemaining();
}

void RunController::ShowRemaining() {
    // A negative estimate also shows as the unknown text.
    remainingText_ = remainingKnown_ && remaining_ >= 0 ? FormatRunTime(remaining_)
                                                        : QString::fromLatin1(kUnknownRunTime);
    emit remainingChanged(remainingText_);
}

void RunController::OnTerminated(const TTerminateInfo& info) {
    if (!Active()) return;
    // A negative task number is the encoder's notice that all tasks have ended.
    if (info.task < 0) {
        EndOfAll();
        return;
    }
    if (info.task >= static_cast<int>(tasks_.size())) return;
    if (info.failed) {
        // A failure restores the windows and marks the run stopped, so CloseRun skips the
        // after-done action.
        emit restoreRequested();
        runStopped_ = true;
        emit message(info.error, kProgramTitle, RunMessageKind::Warning);
        emit taskFailed(info.task, info.error);
    } else if (info.finished) {
        SetFilePercent(100);
        Task& task = tasks_[static_cast<size_t>(info.task)];
        // When the encoder reports a final name, it replaces the planned one. lastOutputFile_
        // keeps the last finished file for the after-done action.
        if (!info.outputFile.isEmpty()) task.outputFile = info.outputFile;
        lastOutputFile_ = task.outputFile;
        if (options_.sound) sound_.Play(options_.soundFile);
        emit taskFinished(info.task, lastOutputFile_);
    }
}

void RunController::EndOfAll() {
    // Both gauges are set to 100 even if the progress signals stopped short. tasks_ stays until
    // CloseRun, and only the encoder's list is cleared here.
    SetFilePercent(100);
    SetTotalPercent(100);
    clock_.stop();
    SetState(RunState::Finished);
    SetTray(10, QStringLiteral("100 % Processed") + FailureLine());
    emit restoreRequested();
    endTimer_.start();
    encoder_.ClearTasks();
}

void RunController::CloseRun() {
    emit restoreRequested();
    encoder_.Stop();
    encoder_.ClearTasks();
    tasks_.clear();
    // The report is shown when the user chose no after-done action, or when any job did not
    // convert.
    if (options_.afterDone == static_cast<int>(AfterDoneChoice::NoAction) ||
        !report_.AllConverted())
        emit reportReady(report_);
    SetState(RunState::Closed);
    // Last, once the windows are back and the output window closed: what it
    // opens, or the message that nothing could be opened, comes in front of
    // them instead of beneath the restored main window.
    if (!runStopped_)
        PerformAfterDone(options_.afterDone, lastOutputFile_, options_.outputDir, afterDone_);
}

int RunController::TaskJob(int task) const {
    // Out-of-range task numbers give -1, which the report then receives as the job.
    if (task < 0 || task >= static_cast<int>(tasks_.size())) return -1;
    return tasks_[static_cast<size_t>(task)].job;
}

// Each setter stores the value and then emits it, so the stored value matches what listeners were
// sent.
void RunController::SetState(RunState state) {
    state_ = state;
    emit stateChanged(state);
}

void RunController::SetFilePercent(int percent) {
    filePercent_ = percent;
    emit filePercentChanged(percent);
}

void RunController::SetTotalPercent(int percent) {
    totalPercent_ = percent;
    emit totalPercentChanged(percent);
}

void RunController::SetTray(int picture, const QString& hint) {
    trayPicture_ = picture;
    trayHint_ = hint;
    emit trayChanged(picture, hint);
}
