/*
 * Prints, as one compact JSON line per candidate, what the job list would record for it. Inputs
 * are expanded first, then each candidate is probed on the thread pool. Refused and failed
 * candidates become an object with "SourcePath" and "error". Accepted ones list the job fields
 * and, when the information window's data can be read, an "Info" object keyed by kInfoKeys.
 */
#include "cli/ProbeCommand.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentMap>

#include "cli/InputList.h"
#include "cli/RawArguments.h"
#include "conversion/JobTexts.h"
#include "conversion/Probe.h"
#include "conversion/VideoInfo.h"

namespace {

// The information window's fields under keys that say what they hold (the
// README's batch section lists them beside the fields).
struct InfoKey {
    const char* key;
    // A pointer to the VideoInfo member this key reads.
    QString VideoInfo::*field;
};

constexpr InfoKey kInfoKeys[] = {
    {"FileName", &VideoInfo::Edit1},    {"Duration", &VideoInfo::Edit2},
    {"BitRate", &VideoInfo::Edit3},     {"FileSize", &VideoInfo::edit5},
    {"Created", &VideoInfo::edit6},     {"VideoCodec", &VideoInfo::edit7},
    {"FrameSize", &VideoInfo::edit8},   {"FrameRate", &VideoInfo::edit9},
    {"AudioCodec", &VideoInfo::edit10}, {"AudioBitRate", &VideoInfo::edit11},
    {"SampleRate", &VideoInfo::edit12}, {"Channels", &VideoInfo::edit13},
};

QJsonObject InfoObject(const VideoInfo& info) {
    QJsonObject object;
    // info.*k.field reads the member each key points at, so every key in kInfoKeys appears in the
    // object.
    for (const InfoKey& k : kInfoKeys) object.insert(QLatin1String(k.key), info.*k.field);
    return object;
}

QJsonObject JobObject(const TList_item& job) {
    return {{"SourcePath", job.SourcePath},
            {"ShortPath", job.ShortPath},
            {"DurationText", JobDurationText(job)},
            {"SizeText", JobSizeText(job)},
            {"FrameRateText", JobFrameRateText(job)},
            {"BitRateText", JobBitRateText(job)},
            {"AudioBitRateText", JobAudioBitRateText(job)},
            {"AudioCodecText", job.AudioCodecText},
            {"VideoCodecText", job.VideoCodecText},
            {"Width", job.Width},
            {"Height", job.Height},
            {"Duration", static_cast<qint64>(job.Duration)}};
}

QJsonObject Refusal(const QString& path, const QString& error) {
    return {{"SourcePath", path}, {"error", error}};
}

}  // namespace

int RunProbeCommand(const QStringList& inputs, QTextStream& out) {
    RawNameLinks links;
    // links lives until the function returns, so the symlinks it makes for raw-byte names still
    // exist while probing.
    const std::vector<InputCandidate> candidates = ExpandInputs(inputs, links).candidates;
    // Probe on the pool; print in the order given.
    const QList<QJsonObject> lines = QtConcurrent::blockingMapped<QList<QJsonObject>>(
        candidates, [](const InputCandidate& c) -> QJsonObject {
            // Refusals made during expansion are reported without opening the file.
            if (!c.refusal.isEmpty()) return Refusal(c.name, c.refusal);
            const ProbeResult result = ProbeNamedVideoFile(c.path, c.name);
            // The probe's error text becomes the line's "error", and Info is not read.
            if (!result.job) return Refusal(c.name, result.error);
            QJsonObject object = JobObject(*result.job);
            // Info is added only when ReadVideoInfo returns a value, so its absence does not count
            // as a failure.
            if (const auto info = ReadVideoInfo(c.path)) object.insert("Info", InfoObject(*info));
            return object;
        });
    int status = 0;
    for (const QJsonObject& line : lines) {
        // The exit status is 1 as soon as any line holds "error", whether it was refused before
        // probing or failed in it.
        if (line.contains("error")) status = 1;
        out << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n';
    }
    out.flush();
    return status;
}
