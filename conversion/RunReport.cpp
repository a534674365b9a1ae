/*
 * Records one outcome per job of a run, in list order, and turns those outcomes into the
 * end-of-run texts. Begin resets the list. Converted, Failed and Stopped then move jobs out of
 * Waiting by index, measuring written files on disk through a decoder. Count, AllConverted and
 * Headline read the result, and every update ignores an index outside the list. ResultText and
 * DetailText are static and describe one outcome at a time.
 */
#include "conversion/RunReport.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "media/Decoder.h"
#include "media/MediaTexts.h"

namespace {

constexpr int64_t kShortMargin = 1'000'000;  // a second

// Example: Plural(1, "file", "files") gives "1 file", and a count of 3 gives "3 files".
QString Plural(int count, const char* one, const char* many) {
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

}  // namespace

bool MuchShorterThanSource(int64_t output, int64_t source) {
    // An unknown (negative) output length, or a source without a positive length, never counts as
    // short.
    if (output < 0 || source <= 0) return false;
    const int64_t missing = source - output;
    // Both rules must hold. A 60 s source with a 50 s output misses 10 s, which is over a second
    // and over 6 s, so the result is true. A 55 s output misses only 5 s, under a tenth, so the
    // result is false.
    return missing > kShortMargin && missing * 10 > source;
}

int64_t WrittenDuration(const QString& path) {
    Decoder decoder;
    // The file is opened with one decoding thread and only its reported length is read. A file
    // that cannot be opened gives -1.
    decoder.SetThreadCount(1);
    if (!decoder.Open(path)) return -1;
    return decoder.File().duration;
}

void RunReport::Begin(const std::vector<TList_item>& jobs) {
    // Clearing first makes the indexes match the new list: entry i of the report is job i of
    // `jobs`.
    jobs_.clear();
    stopped_ = false;
    for (const TList_item& job : jobs) {
        JobOutcome outcome;
        outcome.source = job.SourcePath;
        outcome.sourceDuration = job.Duration;
        jobs_.push_back(outcome);
    }
}

JobOutcome* RunReport::At(int job) {
    // Returns null for an out-of-range index, so each update silently skips a job it does not
    // know.
    if (job < 0 || job >= static_cast<int>(jobs_.size())) return nullptr;
    return &jobs_[static_cast<size_t>(job)];
}

void RunReport::Measure(JobOutcome& job) {
    const QFileInfo file(job.outputFile);
    job.outputBytes = file.isFile() ? file.size() : -1;
    // A missing file leaves the size at -1. An empty or missing file is never opened for its
    // length, so the length stays -1.
    job.outputDuration = job.outputBytes > 0 ? WrittenDuration(job.outputFile) : -1;
}

void RunReport::Converted(int job, const QString& outputFile) {
    JobOutcome* outcome = At(job);
    if (!outcome) return;
    outcome->result = JobResult::Converted;
    outcome->outputFile = outputFile;
    Measure(*outcome);
    // If either length is unknown this stays false, so an unreadable output is not flagged as
    // short.
    outcome->shortOutput = MuchShorterThanSource(outcome->outputDuration, outcome->sourceDuration);
}

void RunReport::Failed(int job, const QString& reason, const QString& outputFile) {
    JobOutcome* outcome = At(job);
    if (!outcome) return;
    outcome->result = JobResult::Failed;
    outcome->reason = reason;
    outcome->outputFile = outputFile;
    // Without an output path there is nothing to measure, so size and length stay at -1.
    if (!outputFile.isEmpty()) Measure(*outcome);
}

void RunReport::Stopped(const std::vector<std::pair<int, QString>>& tasks) {
    stopped_ = true;
    // Only the first task still Waiting is taken as the one being converted. Tasks already
    // Converted or Failed are passed over and do not use up that place.
    bool running = true;
    for (const auto& [job, outputFile] : tasks) {
        JobOutcome* outcome = At(job);
        if (!outcome || outcome->result != JobResult::Waiting) continue;
        outcome->outputFile = outputFile;
        if (running) {
            outcome->result = JobResult::Stopped;
            Measure(*outcome);
            running = false;
        } else {
            outcome->result = JobResult::NotStarted;
        }
    }
}

int RunReport::Count(JobResult result) const {
    return static_cast<int>(std::count_if(
        jobs_.begin(), jobs_.end(), [result](const JobOutcome& j) { return j.result == result; }));
}

int RunReport::ShortOutputs() const {
    return static_cast<int>(std::count_if(jobs_.begin(), jobs_.end(),
                                          [](const JobOutcome& j) { return j.shortOutput; }));
}

bool RunReport::AllConverted() const {
    // With no jobs and no stop, both counts are zero, so this is true and the headline reads as
    // finished.
    return !stopped_ && Count(JobResult::Converted) == static_cast<int>(jobs_.size()) &&
           ShortOutputs() == 0;
}

QString RunReport::Headline() const {
    if (AllConverted()) return QLatin1String(kFinished);
    QStringList parts;
    parts << QStringLiteral("%1 of %2 converted")
                 .arg(Count(JobResult::Converted))
                 .arg(Plural(static_cast<int>(jobs_.size()), "file", "files"));
    if (const int n = Count(JobResult::Failed)) parts << QStringLiteral("%1 failed").arg(n);
    if (const int n = Count(JobResult::Stopped)) parts << QStringLiteral("%1 stopped").arg(n);
    // Jobs still Waiting, such as jobs that never became tasks, are counted as not started as
    // well.
    if (const int n = Count(JobResult::NotStarted) + Count(JobResult::Waiting))
        parts << QStringLiteral("%1 not started").arg(n);
    if (const int n = ShortOutputs())
        parts << QStringLiteral("%1 much shorter than %2")
                     .arg(n)
                     .arg(QLatin1String(n == 1 ? "its source" : "their sources"));
    // The lead depends only on the user's stop. A stopped run never gets kFinished, because
    // AllConverted is false once stopped_ is set.
    const QString head = stopped_
                             ? QStringLiteral("Watermarking was stopped")
                             : QStringLiteral("Watermarking process has finished with problems");
    return head + QStringLiteral(": ") + parts.join(QStringLiteral(", ")) + u'.';
}

QString RunReport::ResultText(const JobOutcome& job) {
    switch (job.result) {
        case JobResult::Converted:
            return job.shortOutput ? QStringLiteral("converted, too short")
                                   : QStringLiteral("converted");
        case JobResult::Failed:
            return QStringLiteral("failed");
        case JobResult::Stopped:
            return QStringLiteral("stopped");
        case JobResult::NotStarted:
        // Waiting falls through to the same text as NotStarted.
        case JobResult::Waiting:
            break;
    }
    return QStringLiteral("not started");
}

QString RunReport::DetailText(const JobOutcome& job) {
    const QString name = QFileInfo(job.outputFile).fileName();
    switch (job.result) {
        case JobResult::Converted: {
            QString text = name + QStringLiteral(" (") + DurationText(job.outputDuration) + u')';
            if (job.shortOutput)
                text += QStringLiteral(
                            ", much shorter than its source (%1): the input may be "
                            "truncated or damaged")
                            .arg(DurationText(job.sourceDuration));
            return text;
        }
        case JobResult::Failed:
            return job.reason;
        case JobResult::Stopped:
            // A stopped task with no file, or an empty one, gets a fixed text. Otherwise its
            // lengths are passed to DurationText as they are, including -1 when unknown.
            if (job.outputBytes <= 0) return QStringLiteral("stopped before anything was written");
            return QStringLiteral("%1: %2 of %3 written (%4)")
                .arg(name, DurationText(job.outputDuration), DurationText(job.sourceDuration),
                     FileSizeText(job.outputBytes));
        case JobResult::NotStarted:
        case JobResult::Waiting:
            break;
    }
    // NotStarted and Waiting jobs both end here.
    return QStringLiteral("the run was stopped first");
}
