#include "cli/ProbeCommand.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include "conversion/AddRules.h"
#include "conversion/Probe.h"
#include "conversion/VideoInfo.h"

namespace {

struct Candidate {
    QString path;
    QString refusal;  // set when refused before probing
};

QJsonObject InfoObject(const VideoInfo& info) {
    return {{"Edit1", info.Edit1},   {"Edit2", info.Edit2},   {"Edit3", info.Edit3},
            {"edit5", info.edit5},   {"edit6", info.edit6},   {"edit7", info.edit7},
            {"edit8", info.edit8},   {"edit9", info.edit9},   {"edit10", info.edit10},
            {"edit11", info.edit11}, {"edit12", info.edit12}, {"edit13", info.edit13}};
}

QJsonObject JobObject(const TList_item& job) {
    return {{"SourcePath", job.SourcePath},
            {"ShortPath", job.ShortPath},
            {"DurationText", job.DurationText},
            {"SizeText", job.SizeText},
            {"FrameRateText", job.FrameRateText},
            {"BitRateText", job.BitRateText},
            {"AudioBitRateText", job.AudioBitRateText},
            {"AudioCodecText", job.AudioCodecText},
            {"VideoCodecText", job.VideoCodecText},
            {"Width", job.Width},
            {"Height", job.Height},
            {"Duration", static_cast<qint64>(job.Duration)}};
}

QJsonObject Refusal(const QString& path, const QString& error) {
    return {{"SourcePath", path}, {"error", error}};
}

// The files the inputs stand for, in order, with the refusals the job list
// makes before probing (duplicates, extensions of folder entries).
std::vector<Candidate> ExpandInputs(const QStringList& inputs) {
    std::vector<Candidate> candidates;
    QSet<QString> seen;
    const auto add = [&](const QString& path, bool fromFolder) {
        Candidate c{path, {}};
        if (seen.contains(path))
            c.refusal = QStringLiteral("already on the list");
        else if (fromFolder && !ExtensionPasses(path))
            c.refusal = QStringLiteral("not a video file extension");
        seen.insert(path);
        candidates.push_back(c);
    };
    for (const QString& input : inputs) {
        if (QFileInfo(input).isDir()) {
            for (const QString& path : ListFolderFiles(input)) add(path, true);
        } else {
            add(input, false);
        }
    }
    return candidates;
}

}  // namespace

int RunProbeCommand(const QStringList& inputs, QTextStream& out) {
    const std::vector<Candidate> candidates = ExpandInputs(inputs);
    // Probe on the pool; print in the order given.
    const QList<QJsonObject> lines = QtConcurrent::blockingMapped<QList<QJsonObject>>(
        candidates, [](const Candidate& c) -> QJsonObject {
            if (!c.refusal.isEmpty()) return Refusal(c.path, c.refusal);
            const ProbeResult result = ProbeVideoFile(c.path);
            if (!result.job) return Refusal(c.path, result.error);
            QJsonObject object = JobObject(*result.job);
            if (const auto info = ReadVideoInfo(c.path)) object.insert("Info", InfoObject(*info));
            return object;
        });
    int status = 0;
    for (const QJsonObject& line : lines) {
        if (line.contains("error")) status = 1;
        out << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n';
    }
    out.flush();
    return status;
}
