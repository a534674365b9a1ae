#pragma once
// What a new layer of each kind holds when its editor creates it, with the
// editors' controls as they stand at start-up. Watermark templates fill the
// fields a file leaves out from these, so a hand-written template behaves
// like layers made in the editors.
//
// The editors place a new text or picture at a random spot (text 10..49 %
// across and 30..69 % down, pictures 40..59 % both ways); these functions
// give the first spot of those ranges so that a template always loads the
// same way. An editor replaces PosX and PosY with its own draw.

#include <QStringList>

#include "layers/LayerRecords.h"
#include "layers/SignLayer.h"

// Text colour red, outline fill yellow, shadow black, font "Arial" 18 px
// with 10 px line spacing (the style dialog's start-up state), opaque,
// unturned, left aligned, 100 % scale, no shadow, outline, arc, tiles or
// scrolling (scroll window 200 px at 50 ms a pixel).
TMyTEXT_LAYER NewTextLayerState();
// The text a new text layer starts with.
QStringList NewTextLayerLines();

// Natural size (100 %), opaque, unturned, "Normal" blending, no tiles, no
// automatic size.
TMyImage_LAYER NewImageLayerState();
// A new picture layer's animation loops.
inline constexpr uint8_t kNewImageKeepLooping = 1;

// One point at (0, 0) (drawing adds the rest), position 50 %, red line 2 px
// wide, opaque, unturned; by kind: a line has arrow size 8, no arrow, open,
// unfilled with a yellow fill colour; a curve arrow size 8 and no arrow; a
// rectangle or ellipse is unfilled with a yellow fill colour. Fields the
// editor does not set keep the record's construction values.
TMySign_LAYER NewSignLayerState(TShapeKind kind);
// The shape kind the shape editor offers first (line).
inline constexpr TShapeKind kNewShapeKind = TShapeKind::Line;
