#pragma once
// Turning decoded pictures upright. A video may carry a display rotation
// (a phone held upright records sideways pictures and says how to turn
// them); the decoder hands the pictures over as coded, and whatever shows
// or converts them turns them first, so the watermark lands on the picture
// the viewer sees.

#include <QImage>
#include <QSize>

// The picture turned counter-clockwise by `rotation` degrees, the display
// rotation as Decoder reports it (MediaVideoFacts::rotation): the same turn
// FFmpeg's own autorotation makes. 90 and -90 swap width and height; other
// angles count as the nearest multiple of 90. The result keeps the format
// of a 32-bit `decoded` (others are first converted to QImage::Format_RGB32);
// a 32-bit `decoded` at 0 degrees is returned itself, shared, not copied.
// A null image when `decoded` is null or memory runs out.
QImage UprightFrame(const QImage& decoded, int rotation);

// True when the display rotation turns the picture a quarter (width and
// height swap); angles count as the nearest multiple of 90.
bool QuarterTurned(int rotation);

// The coded picture size turned upright.
QSize UprightSize(const QSize& coded, int rotation);

// The size a viewer sees the upright picture at: the sample aspect
// (num / den, as Decoder reports it; unknown when either is <= 0, then
// square) stretches the coded width, which is the upright height after a
// quarter turn. Rounded, at least 1 x 1.
QSize DisplaySize(const QSize& upright, int rotation, int sampleAspectNum, int sampleAspectDen);
