#include "editors/WatermarkHistory.h"

#include "conversion/WatermarkTemplate.h"

namespace {

// Picture names relative to the root stay absolute in effect.
const QDir kRoot(QStringLiteral("/"));

}  // namespace

QByteArray WatermarkHistory::Snapshot(const WatermarkLayers& layers) {
    return WatermarkTemplateToJson(layers, EffectSettings{}, kRoot);
}

bool WatermarkHistory::Restore(const QByteArray& snapshot, WatermarkLayers& layers) {
    QString error;
    std::optional<LoadedTemplate> loaded = WatermarkTemplateFromJson(snapshot, kRoot, &error);
    if (!loaded) return false;
    layers = std::move(loaded->layers);
    return true;
}

void WatermarkHistory::Reset(const WatermarkLayers& layers) {
    current_ = Snapshot(layers);
    undo_.clear();
    redo_.clear();
}

void WatermarkHistory::Record(const WatermarkLayers& layers) {
    QByteArray now = Snapshot(layers);
    if (now == current_) return;
    undo_.push_back(std::move(current_));
    if (undo_.size() > depth_) undo_.pop_front();
    current_ = std::move(now);
    redo_.clear();
}

bool WatermarkHistory::Undo(WatermarkLayers& layers) {
    if (undo_.empty() || !Restore(undo_.back(), layers)) return false;
    redo_.push_back(std::move(current_));
    current_ = std::move(undo_.back());
    undo_.pop_back();
    return true;
}

bool WatermarkHistory::Redo(WatermarkLayers& layers) {
    if (redo_.empty() || !Restore(redo_.back(), layers)) return false;
    undo_.push_back(std::move(current_));
    current_ = std::move(redo_.back());
    redo_.pop_back();
    return true;
}
