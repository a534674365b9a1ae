#pragma once
// The three ways a text layer is put onto a frame: "General" placement
// (straight lines, shadow, outline, elliptic arcs, the block turned about its
// centre), scrolling through a window, and "Tile" placement over the whole
// frame. Each is split into a plan, which depends only on the layer's state,
// lines and the frame size and so can be kept from one frame to the next,
// and the drawing of that plan onto a frame.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "layers/LayerRecords.h"
#include "layers/WorkBitmap.h"
#include "layers/pixel/PixelOps.h"
#include "layers/text/GlyphFace.h"
#include "layers/text/TextInk.h"

namespace text {

// What one render of a text layer works from: the state after the keyframe
// step, the effective line spacing m, and the face at the effective size.
struct TextSettings {
    const TMyTEXT_LAYER& state;
    const QStringList& lines;
    const GlyphFace& face;
    QSize frame;
    int lineSpacing = 0;
};

// The output fields a placement writes back into the state.
struct TextOutputs {
    bool sizesSet = false;
    int32_t textWidth = 0, textHeight = 0, lineHeight = 0;
    bool boundsSet = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    void WriteTo(TMyTEXT_LAYER& state) const;
};

// Everything a plan is made from. Two renders with equal keys make equal
// plans, so the earlier plan can be drawn again.
struct LayoutKey {
    TMyTEXT_LAYER state;  // output and bookkeeping fields cleared
    QStringList lines;
    QSize frame;
    std::array<QRgb, 3> colours{};  // text, shadow and fill colours as resolved now
    uint8_t forOutput = 1;

    bool operator==(const LayoutKey&) const = default;
};
LayoutKey GeneralLayoutKey(const TMyTEXT_LAYER& state, const QStringList& lines, QSize frame,
                           uint8_t forOutput);
// The tiled plane does not depend on the position, the turn or (unless it
// fills outlined glyphs) the opacity, nor on scrolling or the editor.
LayoutKey TileLayoutKey(const TMyTEXT_LAYER& state, const QStringList& lines, QSize frame);

// One line of scrolled text, laid out with its baseline start at (0, 0).
// The same shape serves the text and its shadow.
struct ScrollLine {
    Shape shape;
    int alignment = 0;  // offset of the line's start inside the block
};

// The scroll window: its size, where the text starts inside it, the lines,
// and where the window goes on the frame.
struct ScrollPlan {
    bool vertical = false;
    int width = 0, height = 0;
    double startX = 0, startY = 0;  // left edge and first baseline of the text
    int blockWidth = 0;             // w
    int lineCount = 0;              // n
    int lineStep = 0;               // s = h + m
    int lineSpacing = 0;            // m
    int shadowDistance = 0;         // d
    bool alignLeft = true;
    bool outlined = false;  // `StrokeEnabled`: other visibility rules for copies
    bool loop = false, fadeIn = false, fadeOut = false;
    std::vector<ScrollLine> lines;
    // On the colour picture and on the mask.
    InkColours textColour, textMask;
    std::optional<InkColours> shadowColour, shadowMask;
    QRgb background = 0;  // `TextColor` at full alpha
    QPoint at;            // the window's top left corner on the frame
};

struct GeneralPlan {
    std::vector<Stamp> stamps;  // without scrolling: blended onto the frame in order
    QRect region;               // frame pixels the stamps touch
    std::optional<ScrollPlan> scroll;
    TextOutputs outputs;
};

// "General" placement. Stroke takes precedence over the ellipse. Scrolling
// applies to straight lines: a layer with `ScrollEnabled` and
// `CircleEnabled` but no stroke is drawn on its ellipse exactly as without
// scrolling (the text stays where the user laid it out instead of vanishing
// into an empty window).
GeneralPlan PlanGeneral(const TextSettings& settings);
// Blends the stamps onto `frameCopy`, a 32-bit copy of the frame region
// they touch, and copies it back.
void DrawGeneral(const GeneralPlan& plan, QImage& frame, QImage& frameCopy);

// The window's colour picture and its coverage mask, faded: all of the
// window or the part of it with its top left pixel at `at`.
struct ScrollPicture {
    WorkBitmap colour, mask;
    QPoint at;
};
// Where the copies of one line go in the window. The line is sampled once
// with its first copy's baseline start at `at`; each copy is that coverage
// moved by whole pixels, given as where the window's top left pixel lies in
// the sampled line's pixels. Shadow copies (only with a shadow colour) are
// drawn first, each list in order.
struct ScrollCopies {
    QPointF at;
    std::vector<QPoint> shadows, texts;
};
std::vector<ScrollCopies> PlaceScrollCopies(const ScrollPlan& plan, double displacement);
// The window with the text moved `displacement` pixels along the scroll
// direction; with forOutput 0 it carries the editor's dashed border. With
// `part` (in the window's pixels) only that part is drawn, as it is in the
// whole window.
ScrollPicture DrawScrollWindow(const ScrollPlan& plan, double displacement, uint8_t forOutput,
                               std::optional<QRect> part = std::nullopt);
// The part of the window that lands on a frame of `frame` size.
QRect ScrollWindowOnFrame(const ScrollPlan& plan, QSize frame);
void CompositeScrollWindow(const ScrollPlan& plan, const ScrollPicture& picture, int opacity,
                           QImage& frame);
// Pixels the text has scrolled at the layer's `RenderTime`: one per
// `ScrollInterval` milliseconds since the first key (or the video's start).
double ScrollDisplacement(const TMyTEXT_LAYER& state, int64_t renderTime, int64_t firstKeyTime);

// "Tile" placement: the text block drawn once upright, repeated over a
// plane of twice the frame width each way.
struct TilePlane {
    WorkBitmap colour, mask;
};
TilePlane BuildTilePlane(const TextSettings& settings);
// The plane onto the frame: turned clockwise by the full `Angle` about the
// frame's centre when it is positive, else centred.
void BlendTilePlane(const TilePlane& plane, const TMyTEXT_LAYER& state, QImage& frame);

// The block one tile holds and the plane's side and gap, from which the
// plane (or only the part of it a frame needs) is laid.
struct TileBlock {
    WorkBitmap colour, mask;
    int side = 0, gap = 0;
};
TileBlock BuildTile(const TextSettings& settings);
// The tiles as BlendTilePlane puts them onto a frame of `frame` size, kept
// to be blended again while the turn and the frame size stay: the turned
// plane's samples over the frame, or the part of the plane over the frame.
// Only the part of the plane that the frame reaches is ever laid.
struct PlacedTiles {
    TurnedSamples turned;
    TilePlane straight;
    QPoint at;  // of the straight part on the frame
};
PlacedTiles PlaceTiles(const TileBlock& block, const TMyTEXT_LAYER& state, QSize frame);
// Onto an RGB32 frame: the same pixels as BlendTilePlane of the whole plane.
void BlendPlacedTiles(const PlacedTiles& placed, int opacity, QImage& frame);

// What a text layer keeps between renders.
struct TextRenderCache {
    LayoutKey generalKey;
    std::optional<GeneralPlan> general;
    double displacement = 0;
    std::optional<ScrollPicture> scrollPicture;
    LayoutKey tileKey;
    std::optional<TileBlock> tile;
    int64_t tileAngle = 0;  // the turn the placed tiles were taken at (0 unturned)
    std::optional<PlacedTiles> placedTiles;
};

}  // namespace text
