// `tessaly-batch convert` as one worker of many: the share hash and its
// parsing, the report's lines and their reading back, and real workers on
// one folder at once, one of them killed outright and retried.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>
#include <filesystem>

#include "cli/ReportFile.h"
#include "cli/Shard.h"
#include "media_fixtures.h"

namespace {

using namespace media_fixtures;

QString Folder(const QString& name) {
    QDir dir(ScratchPath(name));
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

// The report's objects, torn lines left out.
std::vector<QJsonObject> ReportObjects(const QString& path) {
    QFile file(path);
    std::vector<QJsonObject> objects;
    if (!file.open(QIODevice::ReadOnly)) return objects;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject()) objects.push_back(doc.object());
    }
    return objects;
}

struct Finished {
    int exitCode = -1;
    QString out, err;
};

Finished RunBatch(const QStringList& args,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    // Inputs named relative to the scratch folder share by those names.
    process.setWorkingDirectory(ScratchDir().path());
    process.start(TESSALY_BATCH, args);
    process.waitForFinished(600000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

TEST(Shard, TheHashIsFixedAndTheShareParsed) {
    // SHA-256's first 8 bytes, big-endian: `printf %s NAME | sha256sum`.
    const struct {
        QByteArray path;
        uint64_t hash;
    } hashes[] = {
        {"", 0xe3b0c44298fc1c14u},
        {"clip.mp4", 0xffabf9ce7c33c405u},
        {"a/b.mkv", 0xde10a844766b9178u},
        {"caf\xc3\xa9.mp4", 0xa79df4fd35e998dcu},
        {"odd \xff\xfe.mp4", 0x634d59f0ab992363u},
    };
    for (const auto& h : hashes) EXPECT_EQ(ShardHash(h.path), h.hash) << h.path.toStdString();
    EXPECT_TRUE(InShard({0, 3}, "clip.mp4"));  // 0xffab... % 3 == 0
    EXPECT_TRUE(InShard({3, 4}, "odd \xff\xfe.mp4"));
    EXPECT_FALSE(InShard({1, 4}, "odd \xff\xfe.mp4"));

    const struct {
        const char* text;
        int index, count;  // count 0: refused
    } shares[] = {
        {"0/1", 0, 1},  {"2/3", 2, 3},   {"0/00004", 0, 4}, {"3/3", 0, 0},  {"1/0", 0, 0},
        {"-1/2", 0, 0}, {"1/2/3", 0, 0}, {"a/b", 0, 0},     {" 1/2", 0, 0}, {"", 0, 0},
    };
    for (const auto& s : shares) {
        QString error;
        const std::optional<Shard> shard = ParseShard(QString::fromLatin1(s.text), &error);
        EXPECT_EQ(shard.has_value(), s.count > 0) << s.text;
        if (shard) {
            EXPECT_EQ(shard->index, s.index);
            EXPECT_EQ(shard->count, s.count);
        } else {
            EXPECT_TRUE(error.contains("0 <= K < N")) << error.toStdString();
        }
    }
}

TEST(Report, LinesReadBackAndATornLineIsPassedOver) {
    const QString path = ScratchPath("report-lines.jsonl");
    QFile::remove(path);
    QString error;
    // Not there yet: nothing converted, as for a first run.
    const auto none = ReadConvertedInputs(path, &error);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());

    const ReportLine lines[] = {
        {"in/\"quoted\" b\xc3\xa4r\n.mp4", "out/q_(new).avi", "converted", 1.25, {}},
        {"in/bad.mp4", {}, "failed", 0, "File open error: \"x\"\t"},
        {"in/half.mp4", "out/half_(new).avi", "stopped", 2, "stopped"},
        {"in/old.mp4", "out/old_(new).avi", "skipped", 0, {}},
    };
    {
        ReportFile report;
        ASSERT_EQ(report.Open(path), "");
        for (const ReportLine& line : lines) ASSERT_EQ(report.Append(line), "");
    }
    const QByteArray first = FormatReportLine(lines[1]);
    EXPECT_EQ(first,
              "{\"input\":\"in/bad.mp4\",\"output\":null,\"status\":\"failed\",\"seconds\":0.000,"
              "\"error\":\"File open error: \\\"x\\\"\\t\"}\n");
    const std::vector<QJsonObject> objects = ReportObjects(path);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0].value("input").toString(), QString::fromUtf8(lines[0].input.toUtf8()));
    EXPECT_EQ(objects[0].value("seconds").toDouble(), 1.25);
    EXPECT_TRUE(objects[0].value("error").isNull());

    // A worker killed in the middle of a line; the next worker's lines
    // still stand on their own.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("{\"input\":\"in/torn.mp4\",\"output\":\"out/to");
    }
    {
        ReportFile report;
        ASSERT_EQ(report.Open(path), "");
        ASSERT_EQ(report.Append({"in/after.mp4", "out/after_(new).avi", "converted", 3, {}}), "");
    }
    EXPECT_EQ(ReportObjects(path).size(), 5u);
    const auto converted = ReadConvertedInputs(path, &error);
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(*converted, (QHash<QString, QString>{{lines[0].input, "out/q_(new).avi"},
                                                   {"in/after.mp4", "out/after_(new).avi"}}));
}

TEST(BatchWorker, VersionEmptyFoldersEmptySharesAndNoToolkitWarnings) {
    const QString source =
        MakeVideo({.fileName = "worker-one.mp4", .width = 160, .height = 120, .seconds = "0.4"});
    ASSERT_FALSE(source.isEmpty());
    const QString empty = Folder("worker-empty");
    WriteScratchFile("worker-empty/notes.txt", "not a video");
    const QString out = Folder("worker-edge-out");
    // A container without a session: no runtime folder.
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    bare.remove("XDG_RUNTIME_DIR");
    bare.remove("QT_QPA_PLATFORM");
    // "worker-one.mp4", named so, is in share 0 of 2.
    ASSERT_TRUE(InShard({0, 2}, "worker-one.mp4"));
    const QString one = "worker-one.mp4";

    const struct {
        QStringList args;
        int exitCode;
        const char* err;  // what stderr holds
        QString out;      // what stdout starts with
    } cases[] = {
        {{"--version"}, 0, "", "tessaly-batch "},
        {{"convert", "--to", out, empty}, 1, "worker-empty: no video files in this folder", ""},
        {{"convert", "--to", out, "--shard", "1/2", one},
         0,
         "shard 1/2: no inputs in this share (1 in all)",
         ""},
        {{"convert", "--to", out, "--shard", "2/2", source}, 2, "--shard: \"2/2\" is not K/N", ""},
        {{"convert", "--to", out, "--report", out + "/missing/r.jsonl", source},
         2,
         "Cannot open the report",
         ""},
        {{"convert", "--to", out, "--shard", "0/2", one}, 0, "1 converted, 0 failed", out},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Finished run = RunBatch(c.args, bare);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
        EXPECT_TRUE(c.out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(c.out))
            << run.out.toStdString();
        EXPECT_FALSE(run.err.contains("QStandardPaths")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("qt.")) << run.err.toStdString();
    }
    EXPECT_EQ(RunBatch({"--version"}, bare).err, "");
}

// Three workers of one batch at once, each with its share of one folder and
// all appending to one report; one of them is killed outright while it
// writes a file and is started again with --resume, as a scheduler's retry
// would. Every input ends up converted exactly once.
TEST(BatchWorker, ThreeSharesAtOnceAndAKilledWorkerRetried) {
    const QString in = Folder("worker-in");
    const QString out = Folder("worker-out");
    const QString report = out + "/report.jsonl";
    const QString shortClip = MakeVideo({.fileName = "worker-short.mp4",
                                         .width = 160,
                                         .height = 120,
                                         .seconds = "0.4",
                                         .audio = true});
    // Long enough to be killed while it is being written.
    const QString longClip = MakeVideo({.fileName = "worker-long.mp4",
                                        .width = 320,
                                        .height = 240,
                                        .seconds = "30",
                                        .audio = true});
    ASSERT_FALSE(shortClip.isEmpty());
    ASSERT_FALSE(longClip.isEmpty());
    QStringList inputs;
    for (int i = 0; i < 9; ++i) {
        const QString name = QStringLiteral("clip%1.mp4").arg(i);
        ASSERT_TRUE(QFile::copy(shortClip, in + "/" + name));
        inputs << name;
    }
    // The long clip goes to share 2, the worker to be killed.
    QString longName;
    for (int i = 0; longName.isEmpty(); ++i)
        if (const QString n = QStringLiteral("long%1.mp4").arg(i); InShard({2, 3}, n.toUtf8()))
            longName = n;
    ASSERT_TRUE(QFile::copy(longClip, in + "/" + longName));
    inputs << longName;

    const auto worker = [&](int k) {
        return QStringList{"convert",  "--shard", QStringLiteral("%1/3").arg(k),
                           "--report", report,    "--resume",
                           report,     "--to",    out,
                           in};
    };
    QProcess workers[3];
    for (int k = 0; k < 3; ++k) workers[k].start(TESSALY_BATCH, worker(k));
    for (QProcess& w : workers) ASSERT_TRUE(w.waitForStarted());

    // Killed once the long clip's hidden file exists: the conversion of
    // that clip is under way, whatever else has happened by then.
    const QString longOutput = out + "/" + QFileInfo(longName).completeBaseName() + "_(new).avi";
    const QString longPart = out + "/." + QFileInfo(longOutput).fileName() + ".tessaly-part";
    while (!QFileInfo::exists(longPart) && workers[2].state() == QProcess::Running)
        workers[2].waitForFinished(20);
    ASSERT_TRUE(QFileInfo::exists(longPart)) << workers[2].readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(workers[2].processId()), SIGKILL);
    ASSERT_TRUE(workers[2].waitForFinished(60000));
    EXPECT_EQ(workers[2].exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(QFileInfo::exists(longOutput));  // no half file under the final name
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(workers[k].waitForFinished(600000));
        EXPECT_EQ(workers[k].exitCode(), 0) << workers[k].readAllStandardError().toStdString();
    }
    // Every file under a final name plays to its end.
    for (const QString& name : QDir(out).entryList({"*.avi"}, QDir::Files))
        EXPECT_EQ(CountVideoFrames(out + "/" + name), 12) << name.toStdString();
    // As if another worker had been killed in the middle of its line.
    {
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("{\"input\":\"" + in.toUtf8() + "/clip");
    }

    const Finished retry = RunBatch(worker(2));
    EXPECT_EQ(retry.exitCode, 0) << retry.err.toStdString();

    // Each input once, under its first name; nothing hidden left behind.
    QStringList expected;
    for (const QString& name : inputs)
        expected << QFileInfo(name).completeBaseName() + "_(new).avi";
    expected.sort();
    EXPECT_EQ(QDir(out).entryList({"*.avi"}, QDir::Files, QDir::Name), expected);
    EXPECT_EQ(QDir(out).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList{})
        << "leftover hidden files";
    EXPECT_EQ(CountVideoFrames(longOutput), 899);  // 30 s at 29.97

    // The report: every input converted exactly once, skipped at most on
    // the retry, and no other ending.
    QHash<QString, int> converted;
    for (const QJsonObject& line : ReportObjects(report)) {
        const QString input = QFileInfo(line.value("input").toString()).fileName();
        const QString status = line.value("status").toString();
        if (status == "converted") {
            ++converted[input];
            EXPECT_TRUE(QFileInfo::exists(line.value("output").toString()));
            EXPECT_GE(line.value("seconds").toDouble(), 0.0);
        } else {
            EXPECT_EQ(status, "skipped") << input.toStdString();
        }
    }
    for (const QString& name : inputs) EXPECT_EQ(converted.value(name), 1) << name.toStdString();
    EXPECT_EQ(converted.size(), inputs.size());
}

// Two names that are not UTF-8 read alike in a report ("odd \uFFFD\uFFFD.mp4"): the
// report cannot say which of them was converted, so a resumed run skips
// neither rather than lose one.
TEST(BatchWorker, InputsThatReadAlikeAreNotSkippedOnResume) {
    const QString source =
        MakeVideo({.fileName = "worker-one.mp4", .width = 160, .height = 120, .seconds = "0.4"});
    ASSERT_FALSE(source.isEmpty());
    const QString in = Folder("worker-raw-in");
    const QString out = Folder("worker-raw-out");
    const QString report = out + "/report.jsonl";
    const std::string folder = QFile::encodeName(in).toStdString();
    for (const char* name : {"/odd \xff\xfe.mp4", "/odd \xfe\xff.mp4"})
        std::filesystem::copy_file(QFile::encodeName(source).toStdString(), folder + name);
    // The names reach the command as bytes through the shell's printf.
    const auto convert = [&](const QStringList& escapedNames) {
        QString script =
            QStringLiteral("exec \"$0\" convert --to \"$1\" --report \"$2\" --resume \"$2\" --");
        for (const QString& name : escapedNames)
            script += " \"$(printf '%b' '" + in + "/" + name + "')\"";
        QProcess process;
        process.start("sh", {"-c", script, TESSALY_BATCH, out, report});
        process.waitForFinished(600000);
        return QString::fromUtf8(process.readAllStandardError());
    };
    QString err = convert({"odd \\0377\\0376.mp4"});
    EXPECT_TRUE(err.endsWith("1 converted, 0 failed\n")) << err.toStdString();
    err = convert({"odd \\0377\\0376.mp4", "odd \\0376\\0377.mp4"});
    EXPECT_TRUE(err.endsWith("2 converted, 0 failed\n")) << err.toStdString();
    // Alone, the converted one is known again.
    err = convert({"odd \\0377\\0376.mp4"});
    EXPECT_TRUE(err.endsWith("0 converted, 0 failed, 1 skipped\n")) << err.toStdString();
    // Qt lists no such name: the folder is removed by bytes.
    std::filesystem::remove_all(folder);
}
