/*
 * Runs the program's probe subcommand on generated media and reads stdout as one JSON object per
 * line, one per input file, in input order. RunBatch starts the program with the given arguments,
 * waits up to two minutes and parses each non-empty line into an object. The first test checks one
 * audio-video file field by field, matching each Info entry against a pattern that only its own
 * field fits. The second checks error objects for a junk file, a repeated file and a folder entry
 * that fails the extension test, and the exit codes for failures, missing inputs and help.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <iterator>

#include "media_fixtures.h"

namespace {

// Parsed stdout lines, plus the raw stdout kept for failure messages and the help-text check.
struct BatchRun {
    int exitCode = -1;
    QList<QJsonObject> lines;
    QString out;
};

BatchRun RunBatch(const QStringList& args) {
    QProcess process;
    process.start(TESSALY_BATCH, args);
    process.waitForFinished(120000);
    BatchRun run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    // A line that is not a JSON object becomes an empty object, so the line count still holds but
    // field checks on it fail.
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
        run.lines << QJsonDocument::fromJson(line.toUtf8()).object();
    return run;
}

}  // namespace

TEST(BatchProbe, OneObjectPerFileInOrderWithTheInformationFields) {
    // Only the file name and audio are set. The width, duration and frame rate expected below come
    // from the recipe's defaults.
    media_fixtures::VideoRecipe recipe{"cli-av.mp4"};
    recipe.audio = true;
    const QString video = media_fixtures::MakeVideo(recipe);
    ASSERT_FALSE(video.isEmpty());
    const BatchRun run = RunBatch({"probe", video});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    ASSERT_EQ(run.lines.size(), 1);
    const QJsonObject job = run.lines[0];
    EXPECT_EQ(job["SourcePath"].toString(), video);
    EXPECT_EQ(job["Width"].toInt(), 320);
    EXPECT_EQ(job["DurationText"].toString(), "00:00:02");
    EXPECT_EQ(job["FrameRateText"].toString(), "25");
    EXPECT_EQ(job["Info"].toObject()["FrameSize"].toString(), "320 X 240 pixels");
    EXPECT_EQ(job["Info"].toObject()["FileName"].toString(), "cli-av.mp4");

    // Every information key holds its own field: the patterns tell the
    // fields apart, so two keys swapped in the mapping fail here.
    const struct {
        const char* key;
        const char* pattern;
    } kInfoFields[] = {
        {"FileName", "^cli-av\\.mp4$"},
        {"Duration", "^00:00:02\\.\\d{3}$"},
        {"BitRate", "^\\d+ kb/s$"},
        {"FileSize", "^[\\d.]+ (Byte|KB|MB)$"},
        {"Created", "^\\d{4}-\\d\\d-\\d\\d,\\d\\d:\\d\\d:\\d\\d$"},
        {"VideoCodec", "^h264"},
        {"FrameSize", "^320 X 240 pixels$"},
        {"FrameRate", "^25 fps$"},
        {"AudioCodec", "^aac"},
        {"AudioBitRate", "^[\\d.]+ kbps$"},
        {"SampleRate", "^\\d+ Hz$"},
        {"Channels", "^1$"},
    };
    const QJsonObject info = job["Info"].toObject();
    // The count must match exactly, so any extra or missing key fails the test.
    EXPECT_EQ(info.size(), static_cast<qsizetype>(std::size(kInfoFields)));
    for (const auto& field : kInfoFields) {
        const QString value = info[field.key].toString();
        EXPECT_TRUE(QRegularExpression(field.pattern).match(value).hasMatch())
            << field.key << ": " << value.toStdString();
    }
}

TEST(BatchProbe, RefusalsAndFoldersSetTheExitCode) {
    const QString video = media_fixtures::MakeVideo({"cli-plain.mkv"});
    const QString folder = media_fixtures::ScratchPath("cli-folder");
    QDir().mkpath(folder);
    QFile::copy(video, folder + "/a.mkv");
    QFile::copy(video, folder + "/b.txt");
    const QString junk = media_fixtures::WriteScratchFile("cli-junk.avi", "junk");

    // Junk first, then the video twice, then the folder, which adds one line for each of its two
    // files, giving five lines.
    const BatchRun run = RunBatch({"probe", junk, video, video, folder});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.lines.size(), 5);
    EXPECT_TRUE(run.lines[0].contains("error"));
    EXPECT_EQ(run.lines[0]["SourcePath"].toString(), junk);
    EXPECT_FALSE(run.lines[1].contains("error"));
    EXPECT_TRUE(run.lines[2].contains("error"));  // the same file again
    int refusedInFolder = 0;
    // The order of the folder's entries is not fixed, so the errors among them are counted instead
    // of checked by position.
    for (int i = 3; i < 5; ++i) refusedInFolder += run.lines[i].contains("error");
    EXPECT_EQ(refusedInFolder, 1);  // b.txt fails the extension test

    // A command with no input exits with 2, the same as the other usage errors.
    EXPECT_EQ(RunBatch({"probe"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"convert"}).exitCode, 2);
    const BatchRun help = RunBatch({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("probe FILE|FOLDER"));
}
