#pragma once
// Colours of layer records are 32-bit values as colour pickers return them:
// 0x00BBGGRR for a plain colour, or a system colour code (high byte 0x80,
// low byte the index of the system colour) that is resolved when drawn.

#include <QRgb>
#include <cstdint>

using TColor = int32_t;

// "No colour chosen yet" (a new shape's line colour until the editor sets it).
inline constexpr TColor kColorNone = -1;

// A plain colour value from red, green and blue.
constexpr TColor MakeColor(int r, int g, int b) {
    return (b << 16) | (g << 8) | r;
}

// The colour as RGB with the given alpha byte. System colour codes resolve
// to the application palette's colour of that role when a GUI application
// runs, else to the classic desktop defaults; kColorNone resolves to black.
QRgb ResolveColor(TColor color, int alpha);
