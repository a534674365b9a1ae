#include "layers/TextLayer.h"

TTextLayer::TTextLayer(QStringList lines)
    : KeyframedLayer(LayerKind::Text), Lines(std::move(lines)) {}

std::unique_ptr<TLayer> TTextLayer::Clone() const {
    auto copy = std::unique_ptr<TTextLayer>(new TTextLayer(*this));
    // A working copy of another thread's frame is no use to the clone.
    copy->FrameCopy = QImage();
    return copy;
}
