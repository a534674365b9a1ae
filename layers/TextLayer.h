#pragma once
// A layer of text lines. Its drawing (glyphs, shadow, outline, arcs, tiles,
// scrolling) is the text renderer's.

#include <QImage>
#include <QRawFont>
#include <QStringList>

#include "layers/Layer.h"

class TTextLayer : public KeyframedLayer<TMyTEXT_LAYER> {
public:
    explicit TTextLayer(QStringList lines);

    std::unique_ptr<TLayer> Clone() const override;

    QStringList Lines;  // the text, one entry per line
    QImage FrameCopy;   // the renderer's 32-bit working copy of the frame
    QRawFont GlyphFont; // glyph outlines of FontName, style and size

protected:
    TTextLayer(const TTextLayer&) = default;
};
