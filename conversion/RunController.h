#pragma once
// The conversion run: turns the jobs into encoder tasks, follows the
// encoder's progress and end events, keeps the run's one-second clock and,
// when every task has ended, performs the after-done action. It shows
// nothing itself: the output window and the batch command show what its
// signals tell, and connect the encoder's events to it.

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "conversion/AfterDone.h"
#include "conversion/CompletionSound.h"
#include "conversion/JobRecord.h"
#include "conversion/OutputProfile.h"
#include "conversion/RunReport.h"
#include "conversion/WatermarkPass.h"
#include "effects/EffectSettings.h"
#include "layers/WatermarkLayers.h"
#include "media/Encoder.h"

class OldFilm;
class WatermarkDocument;

// The Options window's choices a run reads.
struct RunOptions {
    int afterDone = static_cast<int>(AfterDoneChoice::OpenDestination);  // "After Done:" index
    bool sound = true;  // "Play sound then the conversion finished."
    QString soundFile;  // a wave file
    QString outputDir;  // the stored `OutputDIR`: the destination folder opened at the end
    int priority = static_cast<int>(EncoderPriority::Normal);  // "Thread Priority" index, 0..5
};

struct RunInputs {
    std::vector<TList_item> jobs;  // in list order
    OutputChoices choices;
    RunOptions options;
};

// Ready: the window is set up, choices open. Running and Paused: tasks
// exist and the encoder works through them (or holds). Finished: the end of
// all tasks has been handled; Closed follows a moment later, or at once on
// Stop: the output window closes.
enum class RunState { Ready, Running, Paused, Finished, Closed };

// How a message is to be shown: a plain box with the program's title, or a
// box with an information or warning sign.
enum class RunMessageKind { Plain, Information, Warning };

inline constexpr const char* kProgramTitle = "Tessaly";

class RunController : public QObject {
    Q_OBJECT
  public:
    // Receives the encoder's events from now on. Nothing is owned: the
    // encoder, the actions, the document a run copies its watermark from and
    // the old-film state its effects draw from must outlive the controller.
    RunController(Encoder& encoder, AfterDoneActions& afterDone, const WatermarkDocument& document,
                  OldFilm& film, QObject* parent = nullptr);
    // Stops a run still going on.
    ~RunController() override;

    // The output window is shown for a run of `jobCount` jobs: RunStopped
    // cleared, clock and gauges at zero, state Ready.
    void Prepare(int jobCount);

    // The Start button while no task runs. Checks the destination folder,
    // creates one task per job (a job whose task cannot be created is
    // reported and skipped), takes the run's private copy of the document's
    // layers and effects, and starts the encoder. False when nothing was
    // started: the folder is missing, or no task could be created (the run
    // then returns to Ready, nothing else happens).
    bool Start(const RunInputs& inputs);
    // The same with a watermark of the caller's instead of the document's.
    bool Start(const RunInputs& inputs, const WatermarkLayers& layers,
               const EffectSettings& effects);
    // Pause holds the running task and the clock; Resume goes on.
    void Pause();
    void Resume();
    // Stop button: sets RunStopped, ends the running task (its partial file
    // stays), forgets the tasks and closes the run.
    void Stop();

    // The encoder's events.
    void OnProgress(int task, qint64 position, qint64 duration);
    void OnTerminated(const TTerminateInfo& info);
    // The one-second clock (run by an inner timer while Running).
    void Tick();

    RunState State() const { return state_; }
    bool RunStopped() const { return runStopped_; }
    QString LastOutputFile() const { return lastOutputFile_; }
    int64_t ElapsedTime() const { return elapsed_; }
    int FilePercent() const { return filePercent_; }
    int TotalPercent() const { return totalPercent_; }
    QString ClipLine() const { return clipLine_; }
    QString ElapsedText() const { return elapsedText_; }
    QString RemainingText() const { return remainingText_; }
    int TrayPicture() const { return trayPicture_; }
    QString TrayHint() const { return trayHint_; }
    // The jobs that became tasks: task index -> index in RunInputs::jobs.
    int TaskJob(int task) const;
    int TaskCount() const { return static_cast<int>(tasks_.size()); }
    const CompletionSound& Sound() const { return sound_; }
    // What became of each job of the current (or last) run.
    const RunReport& Report() const { return report_; }

  signals:
    void stateChanged(RunState state);
    // `Gauge` and `Main_Gauge`: value and text "p %".
    void filePercentChanged(int percent);
    void totalPercentChanged(int percent);
    // "Current Clip [i/n]: " and the file being written (`Label20`).
    void clipLineChanged(const QString& line);
    // Time since the run started and the estimate of the time left, each
    // "HH:MM:SS" (`Label16`, `Label19`).
    void elapsedChanged(const QString& text);
    void remainingChanged(const QString& text);
    // Tray icon picture (0..10) and hint text.
    void trayChanged(int picture, const QString& hint);
    // Restore the program from the tray and bring the output window forward.
    void restoreRequested();
    void message(const QString& text, const QString& caption, RunMessageKind kind);
    void jobSkipped(int job, const QString& error);
    void taskFinished(int task, const QString& outputFile);
    void taskFailed(int task, const QString& error);
    // The end of a run is to be told: after the last task when the
    // after-done choice is "No Action" or not every job was converted in
    // full, and when the user stopped the run. The report's headline says
    // "finished" only when all went well.
    void reportReady(const RunReport& report);

  private:
    struct Task {
        int job = -1;
        QString outputFile;
    };

    bool Active() const { return state_ == RunState::Running || state_ == RunState::Paused; }
    void SetState(RunState state);
    void SetFilePercent(int percent);
    void SetTotalPercent(int percent);
    void SetTray(int picture, const QString& hint);
    // The tray hint's last line: the failures so far, if any.
    QString FailureLine() const;
    void ShowRemaining();
    void CreateTasks(const RunInputs& inputs, const WatermarkHook& hook);
    void EndOfAll();
    void CloseRun();

    Encoder& encoder_;
    AfterDoneActions& afterDone_;
    const WatermarkDocument& document_;
    OldFilm& film_;
    RunOptions options_;
    std::vector<Task> tasks_;

    RunState state_ = RunState::Ready;
    bool runStopped_ = false;
    int64_t elapsed_ = 0;
    int64_t remaining_ = 0;
    bool remainingKnown_ = true;
    QString lastOutputFile_;

    int filePercent_ = 0;
    int totalPercent_ = 0;
    QString clipLine_;
    QString elapsedText_;
    QString remainingText_;
    int trayPicture_ = 0;
    QString trayHint_;

    RunReport report_;
    CompletionSound sound_;
    QTimer clock_;     // ticks the elapsed and remaining time once a second (`Timer1`)
    QTimer endTimer_;  // closes the run after the last task has ended (`Timer2`)
};
