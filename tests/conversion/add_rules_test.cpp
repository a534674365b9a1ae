/*
 * Tests the helpers used when adding files: the extension check against the video filter text, the
 * listing of a folder one level deep, and the refusal messages. The messages name at most nine
 * files and add each file's reason in parentheses when reasons are given.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "conversion/AddRules.h"

// Matching ignores case and looks for the extension as a substring of the filter text. So
// fragments such as ".m" or ".t" pass because they occur inside a longer listed extension, while a
// bare trailing dot or no dot fails.
TEST(AddRules, ExtensionTestIsASubstringSearchOfTheFilterText) {
    const struct {
        const char* name;
        bool passes;
    } cases[] = {
        {"a.avi", true},
        {"a.MKV", true},
        {"a.m", true},  // ".m" occurs in ".mpg"
        {"a.t", true},
        {"a.mp", true},
        {"a.dvr-ms", true},
        {"a.txt", false},
        {"a.png", false},
        {"noextension", false},
        {"a.", false},
        // Containers of today.
        {"a.webm", true},
        {"a.M4V", true},
        {"a.ogv", true},
        {"a.mxf", true},
        {"a.f4v", true},
        {"a.divx", true},
        {"a.mjpeg", true},
        {"a.y4m", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtensionPasses(c.name), c.passes) << c.name;
    EXPECT_EQ(QString(kVideoFileFilters[kDefaultFilterIndex].label), "All Files *.*");
}

TEST(AddRules, FolderListingIsOneLevelOfFilesWithoutDotNames) {
    QTemporaryDir dir;
    // A folder named like a video and a file inside a nested folder must both stay out of the
    // listing. b.txt is listed because only dot-names are skipped here, not unmatched extensions.
    QDir(dir.path()).mkdir("sub.avi");
    QDir(dir.path()).mkdir("deeper");
    for (const char* name : {"a.mp4", ".hidden.mp4", "b.txt", "deeper/c.mp4"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList files = ListFolderFiles(dir.path());
    files.sort();
    EXPECT_EQ(files, (QStringList{dir.path() + "/a.mp4", dir.path() + "/b.txt"}));
}

TEST(AddRules, ReportsNameAtMostNineFiles) {
    EXPECT_EQ(UnrecognisedMessage({}), "");
    EXPECT_EQ(UnrecognisedMessage({"/x/a.avi"}),
              "Tessaly does not recognizing file: 1\n\n/x/a.avi\n");
    EXPECT_EQ(DuplicateMessage({"/x/a.avi"}), "Below file can not be added again :\n\n/x/a.avi\n");
    EXPECT_EQ(DuplicateMessage({"a", "b"}), "Below files can not be added again (2):\n\na\nb\n");
    // Each refused file says why.
    EXPECT_EQ(
        UnrecognisedMessage({"a.txt", "b.mp4"}, {"not a video file extension", "no video picture"}),
        "Tessaly does not recognizing files (2):\n\na.txt (not a video file extension)\n"
        "b.mp4 (no video picture)\n");

    // Twelve names, f0 to f11: the heading still counts 12, but only f0 to f8 are listed, and dots
    // stand for the rest.
    QStringList twelve;
    for (int i = 0; i < 12; ++i) twelve << QString("f%1").arg(i);
    const QString text = UnrecognisedMessage(twelve);
    EXPECT_TRUE(text.startsWith("Tessaly does not recognizing files (12):\n\nf0\n"));
    EXPECT_TRUE(text.endsWith("f8\n......"));
    EXPECT_FALSE(text.contains("f9"));
}
