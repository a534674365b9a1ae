#pragma once
// Animated GIF pictures composed frame by frame as a picture viewer shows
// them: each frame is drawn over what the frames before it left, once the
// previous frame has been disposed of as it asks ("do not dispose" keeps it,
// "restore to background" clears its rectangle to transparent, "restore to
// previous" puts back what lay under it). Qt's own GIF reader fills
// "restore to background" with the palette's background colour when the
// frame has no transparent colour and drops the alpha channel when the first
// frame is opaque, which is not what viewers show, hence this decoder.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>
#include <vector>

class GifAnimation {
  public:
    // True when the data starts with a GIF signature.
    static bool IsGif(const QByteArray& data);
    // The animation in `data`; nothing when it is not a GIF, holds no frame
    // or declares an unreasonable size.
    static std::unique_ptr<GifAnimation> Open(QByteArray data);

    int FrameCount() const { return static_cast<int>(frames_.size()); }
    // Display time stored with the first frame, hundredths of a second (0
    // when the file stores none).
    int FirstDelay() const { return frames_.front().delay; }
    QSize Size() const { return {width_, height_}; }

    // The picture after frame `index` has been drawn (ARGB32, straight
    // alpha, the logical screen's size); a null image for an index out of
    // range. Frames are composed in order: an index behind the last one
    // composed starts again from the first frame.
    QImage Compose(int index);
    // The frame the next Compose draws without starting again.
    int NextFrame() const { return next_; }

  private:
    enum Disposal : uint8_t { Keep = 0, RestoreBackground = 2, RestorePrevious = 3 };

    struct Frame {
        int left = 0, top = 0, width = 0, height = 0;
        bool interlaced = false;
        Disposal disposal = Keep;
        int transparent = -1;    // colour index not drawn, -1 for none
        int delay = 0;           // hundredths of a second
        qsizetype palette = -1;  // offset of its colour table in the data, -1 for none
        int paletteSize = 0;
        int minCodeSize = 0;
        qsizetype data = 0;  // offset of the first data sub-block
    };

    GifAnimation() = default;
    bool Scan();
    void Restart();
    void Draw(const Frame& frame);
    void Dispose(const Frame& frame);
    QRect Clipped(const Frame& frame) const;

    QByteArray data_;
    int width_ = 0, height_ = 0;
    std::vector<Frame> frames_;
    QImage canvas_;
    QImage underPrevious_;  // what the last frame covered, for "restore to previous"
    int next_ = 0;
};

// Decodes a GIF LZW stream into at most `count` colour indices and returns
// how many came out (fewer when the stream ends early or is damaged).
int DecodeGifLzw(const uint8_t* data, size_t size, int minCodeSize, uint8_t* out, int count);
