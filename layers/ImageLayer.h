#pragma once
// A picture layer: a still or animated picture from a file, or a picture
// given directly, placed by a percent position, scaled, turned, blended in
// one of nine modes or repeated over the frame as tiles.

#include <QString>

#include "layers/Layer.h"
#include "layers/WorkBitmap.h"
#include "layers/image/ImageRenderCache.h"

class TImageLayer : public KeyframedLayer<TMyImage_LAYER> {
  public:
    // Stores the file name and loads its first frame; when that fails the
    // default pictures are used.
    TImageLayer(const WorkBitmap& defaultPicture, const WorkBitmap& defaultMask, QString fileName);

    std::unique_ptr<TLayer> Clone() const override;

    // Brings the state to `time`, moves an animated picture to the frame the
    // time asks for, and draws the picture. forOutput makes no difference.
    // Writes the bounds and the drawn size back into State.
    void Render(QImage& frame, uint8_t forOutput, int64_t time) override;

    // Loads frame `index` of FileName (the first frame unless Animated is
    // already set) into Picture and PictureMask and refreshes FrameCount,
    // FrameDelay and Animated. False, with the pictures left unchanged, when
    // the name is empty, the file is missing or it cannot be decoded.
    bool LoadPictureFrame(int index);

    QString FileName;        // empty for a picture given directly
    WorkBitmap Picture;      // current frame flattened over opaque white
    WorkBitmap PictureMask;  // its alpha as grey coverage (255 opaque)
    uint8_t Animated = 0;    // two or more frames
    uint8_t KeepLooping = 1;
    int32_t FrameDelay = 10;  // hundredths of a second, never below 3
    int32_t FrameCount = 1;
    int32_t CurrentFrame = 0;

  protected:
    TImageLayer(const TImageLayer&) = default;

  private:
    void AdvanceAnimation(int64_t time);

    ImageRenderCache cache_;  // not shared: a copy starts empty
};
