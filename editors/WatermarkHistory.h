#pragma once
// Undo and redo for the watermark editors: the layers as they stood after
// each finished change (a mouse release, a committed control), shared by the
// three editors. A step is the watermark written as a template, a few
// kilobytes, so pictures are not copied: restoring reads them again through
// the picture cache.

#include <QByteArray>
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
    void Record(const WatermarkLayers& layers);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    size_t UndoSteps() const { return undo_.size(); }
    // Put `layers` back one step; false when there is none.
    bool Undo(WatermarkLayers& layers);
    bool Redo(WatermarkLayers& layers);

  private:
    static QByteArray Snapshot(const WatermarkLayers& layers);
    static bool Restore(const QByteArray& snapshot, WatermarkLayers& layers);

    size_t depth_;
    QByteArray current_;
    std::deque<QByteArray> undo_;
    std::deque<QByteArray> redo_;
};
