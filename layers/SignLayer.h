#pragma once
// A drawn shape: a line through points, a smooth curve, a rectangle or an
// ellipse. Its drawing and hit test are the shape renderer's.

#include <QPointF>
#include <array>
#include <optional>
#include <vector>

#include "layers/Layer.h"
#include "layers/shape/ShapeDrawing.h"

enum class TShapeKind : int32_t { Line = 0, Curve = 1, Rectangle = 2, Ellipse = 3 };

class TSignLayer : public KeyframedLayer<TMySign_LAYER> {
  public:
    explicit TSignLayer(TShapeKind shapeKind);

    std::unique_ptr<TLayer> Clone() const override;

    // Draws the shape in `LineColor` and `FillColor` with alpha `Opacity`.
    // Lines and curves carry their rotation in their points: without keys
    // the live points are turned on by `Angle` - `AppliedAngle`; with keys
    // the interpolated, unrotated points are turned by `Angle` and kept so
    // in the current state. Rectangles and ellipses keep their two corners
    // and turn only the outline about its centre. The editor preview
    // (forOutput 0) adds point handles while `ShowHandles` is set and the
    // shape is unturned; `DrawingMode` frames the whole frame.
    void Render(QImage& frame, uint8_t forOutput, int64_t time) override;

    // Lines and curves store their keys unrotated: a key taken while Angle
    // is set holds its points turned back by Angle about the first point,
    // and its rotation only in Angle. Rectangles and ellipses keep their two
    // corners as drawn.
    void AddKeyframe() override;
    // With its last key gone a line or curve is drawn from its live points,
    // which the last render left turned by Angle: that turn is applied.
    void RemoveKey(size_t key) override;

    const TShapeKind ShapeKind;
    uint8_t DrawingMode = 0;  // the editor is drawing this shape now
    uint8_t ShowHandles = 0;  // the editor preview shows point handles
    int32_t SelectedPoint = -1;

  protected:
    TSignLayer(const TSignLayer&) = default;

  private:
    // Everything a shape's pixels are drawn from.
    struct DrawingInputs {
        std::vector<QPointF> pen;
        std::optional<std::array<QPointF, 4>> arrowHead;
        bool closed = false, filled = false;
        int width = 0;
        QRgb line = 0, fill = 0;
        QSize frame;
        bool operator==(const DrawingInputs& other) const;
    };
    // The shape's outlines rasterised over the part of the frame they
    // cover, blended again while its inputs compare equal.
    struct DrawnShape {
        DrawingInputs inputs;
        RasterisedOutlines outlines;
    };
    std::shared_ptr<DrawnShape> drawn_;  // this layer's own: a clone starts without it
};

// True when (x, y), in frame pixels, lies within 5 pixels of a segment of
// the shape as it stands in the current state: the segments between the
// points of a line (never closed), of the smooth curve, or of the turned
// outline of a rectangle or ellipse. Zero-length segments are never hit.
bool ShapeHitTest(const TSignLayer& layer, double x, double y);
