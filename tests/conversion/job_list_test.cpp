/*
 * Drives JobList through its asynchronous add path using real videos built by media_fixtures.
 * AddFiles and AddFolder return while probing continues, and jobs arrive through jobAppended in
 * the chosen order. One addFinished signal then carries an AddReport listing duplicates and
 * unrecognised files, with a reason for each. Further tests cover the selection after adds,
 * removals and clears, and destroying the list mid-probe. A QCoreApplication built once per
 * process supplies the event loop every wait needs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QTimer>

#include "conversion/AddRules.h"
#include "conversion/JobList.h"
#include "media_fixtures.h"

using media_fixtures::MakeVideo;
using media_fixtures::ScratchPath;

namespace {

// Static argc and argv outlive the application, as QCoreApplication requires, and the application
// is built on first use only.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "job_list_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until the list reports the end of an add.
AddReport WaitForAdd(JobList& list) {
    AddReport report;
    QEventLoop loop;
    // The loop is the connection's context, so the connection dies with the loop and a later add
    // cannot write into a dead report.
    QObject::connect(&list, &JobList::addFinished, &loop, [&](const AddReport& r) {
        report = r;
        loop.quit();
    });
    // After 60 s the wait gives up and returns a default AddReport.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return report;
}

QStringList Sources(const JobList& list) {
    QStringList paths;
    for (int i = 0; i < list.Count(); ++i) paths << list.At(i).SourcePath;
    return paths;
}

// Copies a probed-fine video under another name (the content is what counts).
QString CopyVideo(const QString& from, const QString& to) {
    // QFile::copy will not overwrite, so a leftover from an earlier run is removed first. An empty
    // result means the copy failed.
    QFile::remove(to);
    return QFile::copy(from, to) ? to : QString();
}

class JobListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        clip = MakeVideo({"clip.mp4", "testsrc2", 160, 120, "25", "1"});
        ASSERT_FALSE(clip.isEmpty());
    }
    QString clip;
};

}  // namespace

TEST_F(JobListTest, AddFilesKeepsTheChosenOrderAndReportsRefusals) {
    const QString second = CopyVideo(clip, ScratchPath("second.mkv"));
    const QString text = media_fixtures::WriteScratchFile("text.avi", "hello");
    JobList list;
    std::vector<int> appended;
    QObject::connect(&list, &JobList::jobAppended, [&](int i) { appended.push_back(i); });
    // clip is repeated within one call, making the second copy a duplicate. text.avi passes the
    // extension check but fails on its content.
    list.AddFiles({clip, clip, text, second});
    EXPECT_TRUE(list.IsAdding());
    const AddReport report = WaitForAdd(list);
    EXPECT_EQ(Sources(list), (QStringList{clip, second}));
    EXPECT_EQ(appended, (std::vector<int>{0, 1}));
    EXPECT_EQ(report.duplicates, QStringList{clip});
    EXPECT_EQ(report.unrecognised, QStringList{text});
    // The last job appended ends up selected, and the Selected flag is set on that job only.
    EXPECT_EQ(list.SelectedJob(), 1);
    EXPECT_EQ(list.At(1).Selected, 1);
    EXPECT_EQ(list.At(0).Selected, 0);

    // Adding only duplicates still selects the last job.
    list.Select(0);
    list.AddFiles({second});
    const AddReport again = WaitForAdd(list);
    EXPECT_EQ(again.duplicates, QStringList{second});
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.SelectedJob(), 1);
}

TEST_F(JobListTest, PathsDifferingInCaseAreDifferentJobs) {
    const QString upper = CopyVideo(clip, ScratchPath("CLIP.mp4"));
    JobList list;
    // Duplicates are found by exact, case-sensitive path, so CLIP.mp4 is a new job.
    list.AddFiles({clip, upper});
    const AddReport report = WaitForAdd(list);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(report.duplicates.isEmpty());
}

TEST_F(JobListTest, ManyFilesArriveInOrder) {
    QStringList paths;
    for (int i = 0; i < 24; ++i)
        paths << CopyVideo(clip, ScratchPath(QString("many-%1.mp4").arg(i)));
    JobList list;
    list.AddFiles(paths);
    const AddReport report = WaitForAdd(list);
    EXPECT_EQ(Sources(list), paths);
    EXPECT_TRUE(report.unrecognised.isEmpty());
}

TEST_F(JobListTest, AddFolderScansOneLevelWithTheExtensionTest) {
    QDir scratch(ScratchPath(""));
    scratch.mkpath("folder/sub.avi");
    const QString folder = ScratchPath("folder");
    const QString a = CopyVideo(clip, folder + "/a.mp4");
    // b.m passes through the substring rule. c.txt holds real video but is refused by name, while
    // d.mkv passes by name and then fails probing.
    const QString m = CopyVideo(clip, folder + "/b.m");  // ".m" passes the test
    CopyVideo(clip, folder + "/.hidden.mp4");
    const QString notes = CopyVideo(clip, folder + "/c.txt");  // a video, but not by name
    const QString broken = media_fixtures::WriteScratchFile("folder/d.mkv", "junk");

    JobList list;
    list.AddFolder(folder);
    const AddReport report = WaitForAdd(list);
    QStringList jobs = Sources(list);
    jobs.sort();
    EXPECT_EQ(jobs, (QStringList{a, m}));
    QStringList refused = report.unrecognised;
    refused.sort();
    EXPECT_EQ(refused, (QStringList{notes, broken}));

    // The trailing slash still yields the same file paths, so both jobs come back as duplicates.
    list.AddFolder(folder + "/");
    EXPECT_EQ(WaitForAdd(list).duplicates.size(), 2);
}

TEST_F(JobListTest, AddFolderTakesTodaysContainersAndSaysWhyOthersAreRefused) {
    ASSERT_TRUE(QDir(ScratchPath("")).mkpath("today"));
    const QString folder = ScratchPath("today");
    QStringList videos;
    for (const auto& [name, codec] : {std::pair{"today/a.webm", "libvpx"},
                                      {"today/b.ogv", "libtheora"},
                                      {"today/c.m4v", "libx264"}}) {
        QString errors;
        videos << MakeVideo({name, "testsrc2", 160, 120, "25", "1", codec}, &errors);
        ASSERT_FALSE(videos.last().isEmpty()) << errors.toStdString();
    }
    // 0.04 s at 25 fps is a single frame, which is refused with kOneFramePicture.
    const QString still = MakeVideo({"today/still.mp4", "testsrc2", 160, 120, "25", "0.04"});
    ASSERT_FALSE(still.isEmpty());
    const QString tone = ScratchPath("today/tone.mkv");
    ASSERT_TRUE(media_fixtures::RunTool(
                    "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=d=1", tone})
                    .ok);
    const QString notes = CopyVideo(clip, folder + "/notes.txt");
    const QString junk = media_fixtures::WriteScratchFile("today/junk.mkv", "junk");

    JobList list;
    list.AddFolder(folder);
    const AddReport report = WaitForAdd(list);
    QStringList jobs = Sources(list);
    jobs.sort();
    EXPECT_EQ(jobs, videos);

    // reasons runs parallel to unrecognised, index for index, so the map pairs each path with its
    // reason.
    ASSERT_EQ(report.reasons.size(), report.unrecognised.size());
    QMap<QString, QString> why;
    for (int i = 0; i < report.unrecognised.size(); ++i)
        why[report.unrecognised[i]] = report.reasons[i];
    // QMap keys come out sorted, so the expected list is in path order.
    EXPECT_EQ(why.keys(), (QStringList{junk, notes, still, tone}));
    EXPECT_EQ(why[notes], kNotVideoExtension);
    EXPECT_EQ(why[still], kOneFramePicture);
    EXPECT_EQ(why[tone], "not recognised: no video stream");
    EXPECT_TRUE(why[junk].startsWith("not recognised: ")) << why[junk].toStdString();
    EXPECT_TRUE(UnrecognisedMessage(report.unrecognised, report.reasons)
                    .contains(still + " (" + kOneFramePicture + ")\n"));

    // Chosen twice in one selection: the second says why as the first did.
    list.AddFiles({junk, junk});
    const AddReport twice = WaitForAdd(list);
    ASSERT_EQ(twice.reasons.size(), 2);
    EXPECT_EQ(twice.reasons[1], twice.reasons[0]);
}

TEST_F(JobListTest, RemoveAndClearFollowTheSelection) {
    QStringList paths;
    for (int i = 0; i < 3; ++i) paths << CopyVideo(clip, ScratchPath(QString("sel-%1.mp4").arg(i)));
    JobList list;
    list.AddFiles(paths);
    WaitForAdd(list);
    ASSERT_EQ(list.Count(), 3);

    // An index past the end leaves the selection where the add put it.
    list.Select(7);  // beyond the last row: selection kept
    EXPECT_EQ(list.SelectedJob(), 2);
    list.Select(1);
    list.RemoveSelected();  // the job at the same index becomes selected
    EXPECT_EQ(Sources(list), (QStringList{paths[0], paths[2]}));
    EXPECT_EQ(list.SelectedJob(), 1);
    list.RemoveSelected();  // the removed one was last: the new last one
    EXPECT_EQ(list.SelectedJob(), 0);
    EXPECT_EQ(list.At(0).Selected, 1);
    list.RemoveSelected();
    EXPECT_EQ(list.SelectedJob(), -1);
    EXPECT_TRUE(list.IsEmpty());

    list.AddFiles(paths);
    WaitForAdd(list);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.SelectedJob(), -1);
}

// Eight probes are pending when the list is destroyed and events are then pumped; the test passes
// if none of the pending work reaches the destroyed list.
TEST_F(JobListTest, DestroyingTheListWhileProbingIsSafe) {
    QStringList paths;
    for (int i = 0; i < 8; ++i)
        paths << CopyVideo(clip, ScratchPath(QString("gone-%1.mp4").arg(i)));
    auto list = std::make_unique<JobList>();
    list->AddFiles(paths);
    list.reset();
    QCoreApplication::processEvents();
}
