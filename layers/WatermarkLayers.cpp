/*
 * Keeps the watermark's layers as a vector of owning pointers, with insertion at the top, removal,
 * exchange and deep copy.
 */
#include "layers/WatermarkLayers.h"

#include <stdexcept>
#include <utility>

int WatermarkLayers::IndexOf(const TLayer* layer) const {
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].get() == layer) return static_cast<int>(i);
    return -1;
}

TLayer& WatermarkLayers::InsertTop(std::unique_ptr<TLayer> layer) {
    // Rejecting null keeps every entry dereferenceable by At.
    if (!layer) throw std::invalid_argument("WatermarkLayers: null layer");
    layers_.insert(layers_.begin(), std::move(layer));
    return *layers_.front();
}

void WatermarkLayers::Remove(int index) {
    if (index < 0 || index >= Count()) throw std::out_of_range("WatermarkLayers: no such layer");
    layers_.erase(layers_.begin() + index);
}

void WatermarkLayers::Clear() {
    layers_.clear();
}

void WatermarkLayers::Exchange(int i, int j) {
    // at() throws out_of_range for either bad index; a negative index becomes a huge size_t and
    // throws as well.
    std::swap(layers_.at(static_cast<size_t>(i)), layers_.at(static_cast<size_t>(j)));
}

WatermarkLayers WatermarkLayers::Clone() const {
    WatermarkLayers copy;
    copy.layers_.reserve(layers_.size());
    for (const auto& layer : layers_) copy.layers_.push_back(layer->Clone());
    return copy;
}
