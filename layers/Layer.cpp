/*
 * Empty base behaviour: renders nothing and records no keyframe.
 */
#include "layers/Layer.h"

void TLayer::Render(QImage&, uint8_t, int64_t) {}

void TLayer::AddKeyframe() {}
