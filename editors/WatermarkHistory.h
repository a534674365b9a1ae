#pragma once
// Undo and redo for the watermark editors: the layers as they stood after
// each finished change (a mouse release, a committed control), shared by the
// three editors. A step is the watermark written as a template, a few
// kilobytes, so pictures are not copied: restoring reads them again through
// the picture cache.

#include <QByteArray>
#include <QString>
#include <deque>

#include "layers/WatermarkLayers.h"

class WatermarkHistory {
  public:
    static constexpr size_t kDefaultDepth = 200;

    explicit WatermarkHistory(size_t depth = kDefaultDepth) : depth_(depth) {}

    // The watermark as it stands now, with nothing to undo (at start and
    // after a template is opened).
    void Reset(const WatermarkLayers& layers);
    // After a finished change; nothing when the watermark did not change.
    // False, recording nothing, when the watermark has grown too large to
    // be saved as a template (Revert then takes the change back).
    bool Record(const WatermarkLayers& layers);
    // The watermark as last recorded.
    void Revert(WatermarkLayers& layers) const;

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    size_t UndoSteps() const { return undo_.size(); }
    // Put `layers` back one step; false when there is none, or when the
    // step cannot be read back: then *error says why and the layers and the
    // history stay as they are, so no step is ever passed over unseen.
    bool Undo(WatermarkLayers& layers, QString* error = nullptr);
    bool Redo(WatermarkLayers& layers, QString* error = nullptr);

  private:
    static QByteArray Snapshot(const WatermarkLayers& layers);
    static bool Restore(const QByteArray& snapshot, WatermarkLayers& layers, QString* error);

    size_t depth_;
    QByteArray current_;
    std::deque<QByteArray> undo_;
    std::deque<QByteArray> redo_;
};
