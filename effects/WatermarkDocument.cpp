/*
 * Builds the document and tells whether it has no layers and default-constructed effect settings.
 */
#include "effects/WatermarkDocument.h"

WatermarkDocument::WatermarkDocument(QObject* parent) : QObject(parent) {}

bool WatermarkDocument::IsBlank() const {
    return layers_.IsEmpty() && effects_ == EffectSettings{};
}
