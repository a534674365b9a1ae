#pragma once
// One picture file opened for reading its frames. GIF files go through this
// project's own composer (their disposal methods as viewers apply them);
// every other format Qt's readers and image-format plugins decode goes
// through QImageReader, whose WebP reader already composes animations.

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

struct PictureFrame;

class PictureSource {
  public:
    // Nothing when the file cannot be read or decoded.
    static std::unique_ptr<PictureSource> Open(const QString& path);

    virtual ~PictureSource() = default;

    virtual int FrameCount() const = 0;
    // The display time the file stores for its animation (that of its first
    // frame), hundredths of a second; 0 when it stores none.
    virtual int StoredDelay() const = 0;
    // Frame `index` (0 .. FrameCount() - 1) as a viewer shows it; a null
    // image when it cannot be decoded. Asking for the frames in order is
    // cheapest: an earlier frame may mean reading the file again.
    virtual QImage Frame(int index) = 0;
};

// Frame `index` of the source (clamped to its frames) as the colour picture
// over white and its mask, with the file's frame count and its delay raised
// to the 3 hundredths a frame shows at least; nothing when it cannot be
// decoded.
std::optional<PictureFrame> ReadFrame(PictureSource& source, int index);
