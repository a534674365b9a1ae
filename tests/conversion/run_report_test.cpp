/*
 * Checks two things about a conversion run's report: the rule that flags an output much shorter
 * than its source, and the headline and per-job texts after jobs fail, stop or never start. A
 * report is filled by calling Begin with the job list, then Failed and Stopped with job indexes.
 * It is read back through Headline, Jobs, ResultText and DetailText.
 */
#include <gtest/gtest.h>

#include "conversion/RunReport.h"

namespace {

// Only the path and duration are set; every other field keeps what TList_item's default gives it.
TList_item Source(const QString& path, int64_t duration) {
    TList_item job;
    job.SourcePath = path;
    job.Duration = duration;
    return job;
}

}  // namespace

TEST(RunReport, AnOutputMuchShorterThanItsSourceIsFlagged) {
    // Lengths are in microseconds, so 1,100,000 is 1.1 s. The rows show that neither over a second
    // alone nor over 5 % alone is enough: 0.9 s at 9 % and 1.5 s at 5 % pass, while 1.1 s at 11 %
    // is flagged. A length of -1 means unknown, and it never flags.
    const struct {
        int64_t output, source;
        bool flagged;
    } cases[] = {
        {8'900'000, 10'000'000, true},                             // 1.1 s and 11 % missing
        {9'100'000, 10'000'000, false},                            // under a second missing
        {28'500'000, 30'000'000, false},                           // 1.5 s, but only 5 %
        {1'600'000, 10'000'000, true},   {-1, 10'000'000, false},  // unknown lengths say nothing
        {1'000'000, -1, false},
    };
    // The streamed values name the failing row, since an EXPECT_EQ in a loop would not otherwise
    // say which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(MuchShorterThanSource(c.output, c.source), c.flagged)
            << c.output << " of " << c.source;
}

TEST(RunReport, HeadlineSaysFinishedOnlyWhenAllWentWell) {
    RunReport report;
    report.Begin({Source("/v/a.mp4", 2'000'000), Source("/v/b.mp4", 2'000'000),
                  Source("/v/c.mp4", 2'000'000)});
    // Job 1 fails with the decoder's message, and jobs 0 and 2 are still untouched, which is what
    // the first headline counts.
    report.Failed(1, "File open error: /v/b.mp4: Invalid data found when processing input");
    EXPECT_EQ(report.Headline(),
              "Watermarking process has finished with problems: 0 of 3 files converted, 1 failed, "
              "2 not started.");

    // Stopped while the first job ran; the second had no task.
    report.Stopped({{0, "/out/a_(new).avi"}, {2, "/out/c_(new).avi"}});
    // Stopped takes pairs of job index and planned output path. Job 0 becomes Stopped and job 2
    // stays NotStarted, so the counts become 1 stopped and 1 not started.
    EXPECT_EQ(report.Headline(),
              "Watermarking was stopped: 0 of 3 files converted, 1 failed, 1 stopped, "
              "1 not started.");
    EXPECT_EQ(report.Jobs()[0].result, JobResult::Stopped);
    EXPECT_EQ(report.Jobs()[2].result, JobResult::NotStarted);
    // Nothing was written where the stopped job was to go.
    EXPECT_EQ(RunReport::DetailText(report.Jobs()[0]), "stopped before anything was written");
    EXPECT_EQ(RunReport::DetailText(report.Jobs()[2]), "the run was stopped first");
    EXPECT_EQ(RunReport::ResultText(report.Jobs()[1]), "failed");
    EXPECT_EQ(RunReport::DetailText(report.Jobs()[1]),
              "File open error: /v/b.mp4: Invalid data found when processing input");

    // An empty job list has nothing failed, stopped or left, so the headline is the plain finished
    // text.
    RunReport empty;
    empty.Begin({});
    EXPECT_EQ(empty.Headline(), "Watermarking process has finished!");
}
