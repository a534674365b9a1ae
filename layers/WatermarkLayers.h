#pragma once
// The watermark: one ordered list of layers. Index 0 is the top layer: new
// layers are inserted there, and the frame pass draws from the last index
// up to index 0, so the newest layer covers the others. The list owns its
// layers.

#include <memory>
#include <vector>

#include "layers/Layer.h"

class WatermarkLayers {
  public:
    WatermarkLayers() = default;
    WatermarkLayers(WatermarkLayers&&) noexcept = default;
    WatermarkLayers& operator=(WatermarkLayers&&) noexcept = default;

    int Count() const { return static_cast<int>(layers_.size()); }
    bool IsEmpty() const { return layers_.empty(); }
    TLayer& At(int index) { return *layers_.at(static_cast<size_t>(index)); }
    const TLayer& At(int index) const { return *layers_.at(static_cast<size_t>(index)); }
    int IndexOf(const TLayer* layer) const;

    // Inserts at the top (index 0) and returns the layer.
    TLayer& InsertTop(std::unique_ptr<TLayer> layer);
    // Destroys the layer at `index` (its keyframes and pictures with it).
    void Remove(int index);
    void Clear();
    // Exchanges the layers at i and j (the editors' move up and move down).
    void Exchange(int i, int j);

    // A deep copy of every layer, for a conversion on another thread.
    WatermarkLayers Clone() const;

  private:
    std::vector<std::unique_ptr<TLayer>> layers_;
};
