/*
 * Draws a text layer's lines onto a frame at a given time and keeps reusable layout in a cache
 * that belongs to this layer alone. Render brings the keyframed State to the time and then takes
 * one of three paths: tiled text, scrolling text, or a general plan drawn in place. Each path keys
 * its cached pieces on the inputs that shape them and rebuilds only what changed while
 * ReuseRenders is set; without it the caches are dropped after use. lastDrawn_ records where the
 * frame was written, for LastDrawnArea.
 */
#include "layers/TextLayer.h"

#include "layers/Geometry.h"
#include "layers/text/GlyphFace.h"
#include "layers/text/TextPlacement.h"

TTextLayer::TTextLayer(QStringList lines)
    : KeyframedLayer(LayerKind::Text), Lines(std::move(lines)) {}

std::unique_ptr<TLayer> TTextLayer::Clone() const {
    // std::make_unique cannot reach the protected copy constructor, so the clone is built with
    // new.
    auto copy = std::unique_ptr<TTextLayer>(new TTextLayer(*this));
    // A working copy of another thread's frame is no use to the clone, and
    // its cached layout must not be shared with a render on another thread.
    copy->FrameCopy = QImage();
    copy->cache_.reset();
    // Until it renders, the clone reports no known drawn area.
    copy->lastDrawn_.reset();
    return copy;
}

void TTextLayer::Render(QImage& frame, uint8_t forOutput, int64_t time) {
    // An empty rect, so every early return below reports that nothing was drawn.
    lastDrawn_ = QRect();
    if (!BringToTime(time)) return;
    if (Lines.isEmpty() || State.Opacity == 0 || frame.isNull()) return;

    int fontSize = State.FontSize;
    int lineSpacing = State.LineSpacing;
    // Sizes follow the frame: for example, a 1920-wide frame with AutoFontRatio 0.05 gives font
    // size 96, and line spacing scales with the height in the same way.
    if (State.AutoSize) {
        lineSpacing = static_cast<int>(RoundToInt(frame.height() * State.AutoLineSpacingRatio));
        fontSize = static_cast<int>(RoundToInt(frame.width() * State.AutoFontRatio));
    }
    RenderTime = time;
    const text::FaceKey face{State.FontName, State.Bold != 0, State.Italic != 0, fontSize};
    // The face is looked up again only when the name, style or size differs from the held one.
    if (!GlyphFont || !(GlyphFont->Key() == face)) GlyphFont = text::AcquireGlyphFace(face);
    if (!cache_) cache_ = std::make_shared<text::TextRenderCache>();
    text::TextRenderCache& cache = *cache_;
    const text::TextSettings settings{State, Lines, *GlyphFont, frame.size(), lineSpacing};

    if (State.TileMode == 1) {
        lastDrawn_.reset();
        text::LayoutKey key = text::TileLayoutKey(State, Lines, frame.size());
        // The direct path drops the cached tile and placement, so a later cached render cannot
        // reuse them.
        if (!ReuseRenders || frame.format() != QImage::Format_RGB32) {
            // Drawn directly: the whole plane, laid and blended.
            cache.tile.reset();
            cache.placedTiles.reset();
            text::BlendTilePlane(text::BuildTilePlane(settings), State, frame);
            return;
        }
        // Negative angles compare as 0 in the placement cache.
        const int64_t angle = State.Angle > 0 ? State.Angle : 0;
        const bool sameTile = cache.tile && cache.tileKey == key;
        // The tile is rebuilt only when its key changes; placement is redone after a rebuild, when
        // it is missing, or when the angle changed.
        if (!sameTile || !cache.placedTiles || cache.tileAngle != angle) {
            if (!sameTile) {
                cache.tile = text::BuildTile(settings);
                cache.tileKey = std::move(key);
            }
            cache.placedTiles = text::PlaceTiles(*cache.tile, State, frame.size());
            cache.tileAngle = angle;
        }
        text::BlendPlacedTiles(*cache.placedTiles, State.Opacity, frame);
        return;
    }

    text::LayoutKey key = text::GeneralLayoutKey(State, Lines, frame.size(), forOutput);
    // A new plan also discards the scroll picture, which was drawn from the old plan's window.
    if (!ReuseRenders || !cache.general || !(cache.generalKey == key)) {
        cache.general = text::PlanGeneral(settings);
        cache.generalKey = std::move(key);
        cache.scrollPicture.reset();
    }
    const text::GeneralPlan& plan = *cache.general;
    // The plan's outputs are written into State on every render, whether the plan was reused or
    // rebuilt.
    plan.outputs.WriteTo(State);
    if (plan.scroll) {
        lastDrawn_.reset();
        // Scrolling is timed from the first keyframe, or from 0 when there are no keys.
        const int64_t firstKey = Keyframes.empty() ? 0 : Keyframes.front()->Time;
        const double p = text::ScrollDisplacement(State, RenderTime, firstKey);
        if (!ReuseRenders || !cache.scrollPicture || cache.displacement != p) {
            // Only what lands on the frame is drawn: a window can be many
            // times the frame's size.
            cache.scrollPicture = text::DrawScrollWindow(
                *plan.scroll, p, forOutput, text::ScrollWindowOnFrame(*plan.scroll, frame.size()));
            cache.displacement = p;
        }
        text::CompositeScrollWindow(*plan.scroll, *cache.scrollPicture, State.Opacity, frame);
    } else {
        text::DrawGeneral(plan, frame, FrameCopy);
        lastDrawn_ = plan.region.intersected(frame.rect());
    }
    // Without ReuseRenders nothing is held past this render.
    if (!ReuseRenders) {
        cache.general.reset();
        cache.scrollPicture.reset();
    }
}
