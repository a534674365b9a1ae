#pragma once
// Test videos made on demand by the ffmpeg command-line tool, and ffprobe's
// view of them. Shared by the media tests and the tests built on the media
// layer (probing, job list). Header-only; needs QtCore.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <vector>

namespace media_fixtures {

struct ToolRun {
    bool ok = false;  // started, finished and exited with 0
    QByteArray out;
    QByteArray err;
};

inline ToolRun RunTool(const QString& program, const QStringList& args, int timeoutMs = 60000) {
    QProcess process;
    process.start(program, args);
    ToolRun run;
    if (!process.waitForStarted(timeoutMs)) {
        run.err = (program + ": cannot start").toUtf8();
        return run;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// One scratch folder per test program, removed when the program ends.
inline QTemporaryDir& ScratchDir() {
    static QTemporaryDir dir;
    return dir;
}

inline QString ScratchPath(const QString& name) {
    return ScratchDir().filePath(name);
}

// Writes `bytes` to a file in the scratch folder; its path.
inline QString WriteScratchFile(const QString& name, const QByteArray& bytes) {
    const QString path = ScratchPath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(bytes);
    return path;
}

struct VideoRecipe {
    QString fileName;             // in ScratchDir(); the extension picks the container
    QString source = "testsrc2";  // lavfi video source, e.g. "color=c=red"; size, rate and
                                  // length are appended
    int width = 320;
    int height = 240;
    QString rate = "25";
    QString seconds = "2";
    QString videoCodec = "libx264";
    QStringList videoOptions{};  // e.g. {"-g", "12", "-bf", "2"}
    QString filter{};            // -vf chain, e.g. "setsar=2/1"
    bool audio = false;          // a 440 Hz sine of the same length
    QString audioCodec{};        // empty: the container's default
    int rotate = 0;              // rotation tag written by a remux (mp4/mov): a display matrix
};

// Makes the video unless this program made it already. Its path, or empty
// with ffmpeg's complaint in *errors.
inline QString MakeVideo(const VideoRecipe& r, QString* errors = nullptr) {
    static QSet<QString> made;
    const QString path = ScratchPath(r.fileName);
    if (made.contains(r.fileName) && QFileInfo::exists(path)) return path;

    const QString shape =
        QStringLiteral("s=%1x%2:r=%3:d=%4").arg(r.width).arg(r.height).arg(r.rate, r.seconds);
    const QString video = r.source + (r.source.contains('=') ? ":" : "=") + shape;
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", video};
    if (r.audio)
        args << "-f"
             << "lavfi"
             << "-i"
             << "sine=f=440:d=" + r.seconds;
    if (!r.filter.isEmpty()) args << "-vf" << r.filter;
    args << "-c:v" << r.videoCodec << r.videoOptions;
    if (r.videoCodec == "libx264")
        args << "-pix_fmt"
             << "yuv420p";
    if (r.audio && !r.audioCodec.isEmpty()) args << "-c:a" << r.audioCodec;
    const QString encoded = r.rotate ? ScratchPath("unrotated-" + r.fileName) : path;
    args << encoded;
    ToolRun run = RunTool("ffmpeg", args);
    if (run.ok && r.rotate) {
        // Encoding would turn the picture itself; a stream copy only tags it.
        run =
            RunTool("ffmpeg", {"-v", "error", "-y", "-i", encoded, "-c", "copy", "-metadata:s:v:0",
                               QStringLiteral("rotate=%1").arg(r.rotate), path});
        QFile::remove(encoded);
    }
    if (!run.ok) {
        if (errors) *errors = QString::fromUtf8(run.err);
        return {};
    }
    made.insert(r.fileName);
    return path;
}

// ffprobe's view of a file: its JSON ({"format": {...}, "streams": [...]})
// and the stream lines of its dump ("Stream #0:0[0x1](und): Video: ..."),
// leading blanks removed. One ffprobe run gives both.
struct ProbeView {
    QJsonObject json;
    QStringList streamLines;
};

inline ProbeView Probe(const QString& path) {
    const ToolRun run =
        RunTool("ffprobe", {"-hide_banner", "-show_format", "-show_streams", "-of", "json", path});
    ProbeView view;
    if (!run.ok) return view;
    view.json = QJsonDocument::fromJson(run.out).object();
    for (const QString& line : QString::fromUtf8(run.err).split('\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith("Stream #")) view.streamLines << trimmed;
    }
    return view;
}

// The number of frames ffprobe decodes from the first video stream; -1 on failure.
inline int CountVideoFrames(const QString& path) {
    const ToolRun run =
        RunTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                            "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    bool ok = false;
    const int n = QString::fromUtf8(run.out).trimmed().toInt(&ok);
    return run.ok && ok ? n : -1;
}

// Best-effort times of the first video stream's decoded frames in
// microseconds from that stream's start, in output order (so also the count
// of frames ffprobe decodes).
inline std::vector<int64_t> ProbeFrameTimes(const QString& path) {
    const ToolRun run = RunTool(
        "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                    "stream=start_time:frame=best_effort_timestamp_time", "-of", "json", path});
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    const double start = json.value("streams")
                             .toArray()
                             .first()
                             .toObject()
                             .value("start_time")
                             .toString("0")
                             .toDouble();
    std::vector<int64_t> times;
    for (const QJsonValue& frame : json.value("frames").toArray()) {
        const double t = frame.toObject().value("best_effort_timestamp_time").toString().toDouble();
        times.push_back(std::llround((t - start) * 1e6));
    }
    return times;
}

}  // namespace media_fixtures
