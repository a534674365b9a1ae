/*
 * Tests the file-adding user interface: the video name filters and their case-blind patterns, how
 * the two file dialogs are configured, and how AddCommands probes files in the background. While
 * it probes it shows a wait cursor, and once the cursor is gone it reports unrecognised and
 * duplicate files in order. Passes mimics a dialog's filter matching so that the filter strings
 * can be checked without opening a dialog.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>

#include "conversion/ui/AddDialogs.h"
#include "job_list_fixture.h"

namespace {

// Whether a file name passes a name filter "label (p1 p2 ...)".
bool Passes(const QString& filter, const QString& fileName) {
    // Takes the text after the last '(' and drops the closing ')'; "All Files *.* (*.*)" gives
    // "*.*". The wildcard regex is anchored and case-sensitive, so any case blindness must come
    // from the patterns themselves.
    const QString patterns = filter.mid(filter.lastIndexOf(u'(') + 1).chopped(1);
    for (const QString& pattern : patterns.split(u' ')) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
        if (re.match(fileName).hasMatch()) return true;
    }
    return false;
}

}  // namespace

TEST(AddDialogs, FilterLabelsAsWrittenAllFilesFirstChosen) {
    const QStringList filters = VideoNameFilters();
    // Exactly eleven filters: the one at index 9 is "All Supported Video Files" and the one at
    // index 10 is "All Files", which is also the initial choice.
    ASSERT_EQ(filters.size(), 11);
    EXPECT_TRUE(filters[0].startsWith("AVI *.avi;*.avm;*.avs ("));
    EXPECT_TRUE(filters[4].startsWith("MicroSoft TV *.dvr-ms ("));
    EXPECT_TRUE(filters[9].startsWith("All Supported Video Files  *.AVI;*.AVM;"));
    EXPECT_EQ(filters[10], "All Files *.* (*.*)");
    EXPECT_EQ(InitialVideoNameFilter(), filters[10]);

    // Patterns match either letter case, and only their own extensions.
    EXPECT_TRUE(Passes(filters[0], "clip.avi"));
    EXPECT_TRUE(Passes(filters[0], "CLIP.AVI"));
    EXPECT_TRUE(Passes(filters[0], "clip.AvS"));
    EXPECT_FALSE(Passes(filters[0], "clip.mp4"));
    EXPECT_TRUE(Passes(filters[1], "vcd.dat"));
    EXPECT_TRUE(Passes(filters[4], "show.DVR-MS"));
    EXPECT_TRUE(Passes(filters[9], "movie.m2ts"));
    EXPECT_FALSE(Passes(filters[9], "notes.txt"));
    EXPECT_TRUE(Passes(filters[10], "notes.txt"));
    // Each letter becomes a bracket of its two cases, while digits, '*' and '.' stay as they are.
    EXPECT_EQ(CaseBlindPattern("*.m2ts"), "*.[mM]2[tT][sS]");
}

TEST(AddDialogs, DialogsAreSetUpAsTheCommandsNeed) {
    const auto files = MakeAddFilesDialog(nullptr);
    EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFiles);
    // The dialog folds runs of blanks in its filters into one.
    QStringList simplified;
    // Labels such as "All Supported Video Files  *.AVI" keep two blanks, so the expected list is
    // passed through simplified() before the comparison.
    for (const QString& filter : VideoNameFilters()) simplified << filter.simplified();
    EXPECT_EQ(files->nameFilters(), simplified);
    // The list shows the labels alone, "All Files" chosen.
    EXPECT_EQ(files->selectedNameFilter(), "All Files *.*");
    EXPECT_TRUE(files->testOption(QFileDialog::HideNameFilterDetails));

    const auto folder = MakeAddFolderDialog(nullptr);
    EXPECT_EQ(folder->windowTitle(), "Please Select Folder...");
    EXPECT_EQ(folder->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(folder->testOption(QFileDialog::ShowDirsOnly));
}

TEST(AddCommands, WaitCursorWhileProbingThenTheReportInOrder) {
    // Indices from 40 give red-40.mp4 and red-41.mp4, names that stay apart from the copies other
    // tests make.
    const QStringList copies = job_list_fixture::RedCopies(2, 40);
    ASSERT_EQ(copies.size(), 2);
    const QString junk = media_fixtures::WriteScratchFile("junk.mp4", "not a video");
    JobList list;
    AddCommands commands(list, nullptr);
    QStringList reports;
    commands.SetReporter([&](const QString& text) {
        // The cursor is back before the report is shown.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        reports << text;
    });

    bool eventLoopRan = false;
    // A zero timer fires only if the event loop runs during the add. It records whether the list
    // was still adding at that moment.
    QTimer::singleShot(0, [&] { eventLoopRan = list.IsAdding(); });
    // copies[0] is given twice and junk is not a video, so two jobs get added, and the reports are
    // one unrecognised file followed by one duplicate.
    commands.StartAddingFiles({copies[0], junk, copies[0], copies[1]});
    // The wait cursor is already set when StartAddingFiles returns.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(commands.IsWaiting());
    job_list_fixture::WaitForAdd(list);

    EXPECT_TRUE(eventLoopRan) << "the window's events run while the files are probed";
    EXPECT_FALSE(commands.IsWaiting());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(list.Count(), 2);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports[0].startsWith("Tessaly does not recognizing file: 1"))
        << reports[0].toStdString();
    EXPECT_TRUE(reports[1].startsWith("Below file can not be added again :"))
        << reports[1].toStdString();

    // A folder: the same cursor and report; nothing new to add here but the
    // junk file, and the copies already listed are duplicates.
    reports.clear();
    // The scratch folder holds the junk file and the copies already listed, so the add still ends
    // with at least one report.
    commands.StartAddingFolder(media_fixtures::ScratchDir().path());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    job_list_fixture::WaitForAdd(list);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(reports.isEmpty());
}

// Destroying AddCommands while the probe runs must restore the cursor. Waiting afterwards lets the
// list's own add finish before the list goes away.
TEST(AddCommands, ClosingWhileProbingGivesTheCursorBack) {
    const QStringList copies = job_list_fixture::RedCopies(1, 50);
    JobList list;
    {
        AddCommands commands(list, nullptr);
        commands.StartAddingFiles(copies);
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    job_list_fixture::WaitForAdd(list);
}
