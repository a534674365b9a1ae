#include "editors/WatermarkHistory.h"

#include "conversion/WatermarkTemplate.h"

namespace {

// Picture names relative to the root stay absolute in effect.
const QDir kRoot(QStringLiteral("/"));

// A step is the template without effects and with absolute picture names;
// the saved file adds the effects and may shorten the names, together far
// less than this margin.
constexpr qsizetype kMaxRecordedBytes = kMaxTemplateFileBytes - 64 * 1024;

}  // namespace

QByteArray WatermarkHistory::Snapshot(const WatermarkLayers& layers) {
    return WatermarkTemplateToJson(layers, EffectSettings{}, kRoot);
}

bool WatermarkHistory::Restore(const QByteArray& snapshot, WatermarkLayers& layers,
                               QString* error) {
    QString why;
    std::optional<LoadedTemplate> loaded = WatermarkTemplateFromJson(snapshot, kRoot, &why);
    if (!loaded) {
        if (error) *error = why;
        return false;
    }
    layers = std::move(loaded->layers);
    return true;
}

void WatermarkHistory::Reset(const WatermarkLayers& layers) {
    current_ = Snapshot(layers);
    undo_.clear();
    redo_.clear();
}

bool WatermarkHistory::Record(const WatermarkLayers& layers) {
    QByteArray now = Snapshot(layers);
    if (now.size() > kMaxRecordedBytes) return false;
    if (now == current_) return true;
    undo_.push_back(std::move(current_));
    if (undo_.size() > depth_) undo_.pop_front();
    current_ = std::move(now);
    redo_.clear();
    return true;
}

void WatermarkHistory::Revert(WatermarkLayers& layers) const {
    // The last recorded watermark was small enough, so it reads back.
    Restore(current_, layers, nullptr);
}

bool WatermarkHistory::Undo(WatermarkLayers& layers, QString* error) {
    if (undo_.empty() || !Restore(undo_.back(), layers, error)) return false;
    redo_.push_back(std::move(current_));
    current_ = std::move(undo_.back());
    undo_.pop_back();
    return true;
}

bool WatermarkHistory::Redo(WatermarkLayers& layers, QString* error) {
    if (redo_.empty() || !Restore(redo_.back(), layers, error)) return false;
    undo_.push_back(std::move(current_));
    current_ = std::move(redo_.back());
    redo_.pop_back();
    return true;
}
