#pragma once
// The library window's strip of thumbnails: one 66 x 66 cell a picture,
// 73 px apart, on a white 24-bit bitmap 87 px high, and the selection frame
// blended over the selected cell when it is shown.

#include <QRect>
#include <QSize>

#include "layers/WorkBitmap.h"

namespace strip {

inline constexpr int kCell = 66;           // side of a thumbnail cell
inline constexpr int kPitch = 73;          // from one cell to the next
inline constexpr int kFirstLeft = 9;       // left edge of cell 0
inline constexpr int kTop = 4;             // top edge of every cell
inline constexpr int kHeight = 87;         // of the strip
inline constexpr int kVisibleWidth = 656;  // of the scrolling area that shows it

// 73 x count + 18; the visible width for an empty category.
int StripWidth(int count);
// The width the strip is shown at: the visible width under 8 pictures.
int ShownWidth(int count);
// Left edge of cell `index`.
inline int CellLeft(int index) {
    return kFirstLeft + kPitch * index;
}
// The cell under x (x div 73), or -1 when that is not one of `count` cells.
int CellAt(int x, int count);

// Where a picture of `size` goes inside its cell, proportions kept: the
// longer side 66, the other rounded (at least 1), the free space halved and
// rounded down before it. Relative to the cell's top left corner.
QRect FittedThumbnail(QSize size);

// The 66 x 66 selection frame and its grey mask (black: strip unchanged).
const WorkBitmap& SelectionFrame();
const WorkBitmap& SelectionMask();

// Blends the frame over the strip at (left, top), clipped to the strip:
// with a = the mask pixel's channel mean / 255, each channel becomes
// round(frame x a) + round(strip x (1 - a)), at most 255; black mask pixels
// leave the strip alone.
void BlendSelection(WorkBitmap& strip, const WorkBitmap& frame, const WorkBitmap& mask, int left,
                    int top);

}  // namespace strip

class ThumbnailStrip {
  public:
    // A white strip for `count` pictures.
    void Reset(int count);
    int Count() const { return count_; }
    const WorkBitmap& Pixels() const { return pixels_; }

    // A thumbnail already fitted (FittedThumbnail's size) into cell `index`.
    void PutFitted(int index, const WorkBitmap& thumbnail);
    // A picture stretched over the whole cell (the frames of an animation).
    void PutStretched(int index, const WorkBitmap& picture);
    // The mark of a picture that could not be decoded.
    void PutUnreadable(int index);

    // The part of the strip inside `area` (clipped to the strip) with the
    // selection frame over cell `selected` (none for -1), as it is painted.
    WorkBitmap Painted(const QRect& area, int selected) const;

  private:
    void Paste(const WorkBitmap& picture, int left, int top);

    WorkBitmap pixels_;
    int count_ = 0;
};

// The picture (over white) scaled into its fitted thumbnail size with
// SmoothResize.
WorkBitmap FitThumbnail(const WorkBitmap& picture);
