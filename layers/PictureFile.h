#pragma once
// Reading one frame of a picture file (any format Qt's image readers and
// plugins decode; animated pictures composed as a viewer shows them) as the
// colour picture over white and its alpha mask.

#include <QString>
#include <optional>

#include "layers/WorkBitmap.h"

class QImage;

struct PictureFrame {
    WorkBitmap picture;  // the frame drawn over opaque white
    WorkBitmap mask;     // alpha as grey; all 255 without alpha
    int frameCount = 1;
    int frameDelay = 10;  // hundredths of a second, at least 3
};

// Frame `index` of the file (clamped to the frames it holds), through the
// shared cache of decoded frames; nothing when the file is missing or
// cannot be decoded.
std::optional<PictureFrame> ReadPictureFrame(const QString& path, int index);

// The same, decoded from the file afresh without the cache.
std::optional<PictureFrame> DecodePictureFrame(const QString& path, int index);

// The colour picture and mask of an image that may carry alpha.
PictureFrame SplitAlpha(const QImage& image);
