#pragma once
// The text style dialog's values as one record: what its controls show,
// what a text layer's style fields hold, and the snapshot Cancel restores.
// Style fields are never animated: they go to a layer's state, not its keys.

#include <QString>

#include "layers/LayerRecords.h"

struct TextStyle {
    bool bold = false;
    bool italic = false;
    int alignment = 0;  // 0 left, 1 centre, 2 right
    QString fontName = QStringLiteral("Arial");
    QString sizeText = QStringLiteral("18");
    TColor textColor = MakeColor(255, 0, 0);
    int lineSpacing = 10;
    int charSpacing = 0;
    int scaleX = 100, scaleY = 100;
    bool shadowEnabled = false;
    int shadowDistance = 2;
    TColor shadowColor = MakeColor(0, 0, 0);
    bool strokeEnabled = false;
    int strokeWidth = 1;
    bool strokeFilled = false;
    TColor strokeFillColor = MakeColor(255, 255, 0);
    bool circleEnabled = false;
    int radiusX = 100, radiusY = 100;
    int startBox = 0, endBox = 359;  // the ellipse angles as shown: 180 - the field

    bool operator==(const TextStyle&) const = default;
};

// The size box's text as a font size: a whole number (at most the largest
// a template holds), else `fallback` (20 in the dialog, 18 for a new layer).
int FontSizeFromText(const QString& text, int fallback);

// The dialog's controls loaded from a layer, and the layer's style fields
// written from them.
TextStyle StyleOf(const TMyTEXT_LAYER& state);
void ApplyStyle(const TextStyle& style, TMyTEXT_LAYER& state);
