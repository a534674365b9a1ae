#include "cli/ProbeCommand.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentMap>

#include "cli/InputList.h"
#include "cli/RawArguments.h"
#include "conversion/Probe.h"
#include "conversion/VideoInfo.h"

namespace {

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

}  // namespace

int RunProbeCommand(const QStringList& inputs, QTextStream& out) {
    RawNameLinks links;
    const std::vector<InputCandidate> candidates = ExpandInputs(inputs, links);
    // Probe on the pool; print in the order given.
    const QList<QJsonObject> lines = QtConcurrent::blockingMapped<QList<QJsonObject>>(
        candidates, [](const InputCandidate& c) -> QJsonObject {
            if (!c.refusal.isEmpty()) return Refusal(c.name, c.refusal);
            const ProbeResult result = ProbeNamedVideoFile(c.path, c.name);
            if (!result.job) return Refusal(c.name, result.error);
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
