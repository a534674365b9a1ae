#pragma once
// What became of every job of one conversion run, told at its end: each
// job converted (output name and length), failed (why), stopped (how much
// was written) or not started, and a headline that says "finished" only
// when every job was converted in full. An output much shorter than its
// source (a truncated input) is flagged.

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "conversion/JobRecord.h"

enum class JobResult { Waiting, Converted, Failed, Stopped, NotStarted };

struct JobOutcome {
    QString source;
    int64_t sourceDuration = -1;  // microseconds, as probed when added; -1 unknown
    JobResult result = JobResult::Waiting;
    QString outputFile;
    int64_t outputDuration = -1;  // microseconds, probed once written; -1 unknown
    int64_t outputBytes = -1;     // -1 when there is no file
    QString reason;               // why it failed, in plain words
    // Converted, but more than a second and more than a tenth shorter than
    // its source.
    bool shortOutput = false;
};

class RunReport {
  public:
    static constexpr const char* kFinished = "Watermarking process has finished!";

    // A run of these jobs starts: every one waiting.
    void Begin(const std::vector<TList_item>& jobs);
    // A job's end. The written file is probed for its length and size.
    void Converted(int job, const QString& outputFile);
    void Failed(int job, const QString& reason, const QString& outputFile = {});
    // The user stopped the run. `tasks` are the run's jobs that became
    // tasks, in order, with their output files: the first still waiting
    // was being converted (its written part stays), the others never
    // started. Jobs without a task keep what they had.
    void Stopped(const std::vector<std::pair<int, QString>>& tasks);

    const std::vector<JobOutcome>& Jobs() const { return jobs_; }
    int Count(JobResult result) const;
    int ShortOutputs() const;
    bool StoppedByUser() const { return stopped_; }
    // Every job converted in full.
    bool AllConverted() const;

    // kFinished when all went well; otherwise what did not, e.g.
    // "Watermarking process has finished with problems: 1 of 3 files
    // converted, 1 failed, 1 much shorter than its source."
    QString Headline() const;
    // One job's result and its details in plain words.
    static QString ResultText(const JobOutcome& job);
    static QString DetailText(const JobOutcome& job);

  private:
    JobOutcome* At(int job);
    static void Measure(JobOutcome& job);

    std::vector<JobOutcome> jobs_;
    bool stopped_ = false;
};

// The length of a written video in microseconds (-1 when it cannot be read).
int64_t WrittenDuration(const QString& path);

// An output (microseconds) more than a second and more than a tenth shorter
// than its source; false when either length is unknown.
bool MuchShorterThanSource(int64_t output, int64_t source);
