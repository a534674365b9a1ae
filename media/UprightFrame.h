#pragma once
// Turning decoded pictures upright. A video may carry a display rotation
// (a phone held upright records sideways pictures and says how to turn
// them); the decoder hands the pictures over as coded, and whatever shows
// or converts them turns them first, so the watermark lands on the picture
// the viewer sees.

#include <QImage>

// The picture turned counter-clockwise by `rotation` degrees, the display
// rotation as Decoder reports it (MediaVideoFacts::rotation): the same turn
// FFmpeg's own autorotation makes. 90 and -90 swap width and height; other
// angles count as the nearest multiple of 90. The result keeps the format
// of a 32-bit `decoded` (others are first converted to QImage::Format_RGB32);
// a 32-bit `decoded` at 0 degrees is returned itself, shared, not copied.
// A null image when `decoded` is null or memory runs out.
QImage UprightFrame(const QImage& decoded, int rotation);
