#pragma once
// A layer of text lines. Its drawing (glyphs, shadow, outline, arcs, tiles,
// scrolling) is the text renderer's, in layers/text/.

#include <QImage>
#include <QRect>
#include <QStringList>
#include <memory>
#include <optional>

#include "layers/Layer.h"

namespace text {
class GlyphFace;
struct TextRenderCache;
}  // namespace text

class TTextLayer : public KeyframedLayer<TMyTEXT_LAYER> {
  public:
    explicit TTextLayer(QStringList lines);

    void Render(QImage& frame, uint8_t forOutput, int64_t time) override;
    std::unique_ptr<TLayer> Clone() const override;

    // The part of the frame the last Render wrote (empty when it drew
    // nothing), or none when it cannot tell (tiled and scrolled text).
    std::optional<QRect> LastDrawnArea() const { return lastDrawn_; }

    QStringList Lines;  // the text, one entry per line
    QImage FrameCopy;   // the renderer's 32-bit copy of the frame region it draws on
    // Glyph outlines of `FontName`, style and size: a face of the
    // process-wide outline cache, safe to share with clones on other threads.
    std::shared_ptr<const text::GlyphFace> GlyphFont;

  protected:
    TTextLayer(const TTextLayer&) = default;

  private:
    // This layer's own: a clone starts without it.
    std::shared_ptr<text::TextRenderCache> cache_;
    std::optional<QRect> lastDrawn_;
};
