#pragma once
// The shape editor ("Shape"): draws lines, curves, rectangles and ellipses
// with the mouse on the preview, then selects them, moves them whole or
// point by point, restyles, fades and turns them, and animates them with
// keys.
//
// Drawing: `ADD_Sign_BUTTON` puts a one-point shape of the chosen kind on
// top and holds the pointer and the keyboard to the preview (crosshair).
// Each left press places a point and starts a rubber-band point that
// follows the mouse; a rectangle's or ellipse's second press finishes it;
// a right press, Esc after the first press, or closing the window
// finishes the others. A shape with too few points (two; three for a
// curve) is dropped without a word. A finished shape is one undo step; a
// dropped one leaves none.
//
// Editing: hovering shows size-all over a shape (the topmost, frozen
// layers aside) and a hand near a point of the current shape; a press
// selects, a drag moves the shape (the key under the playhead when there
// is one, else the live points) or the point taken, Shift keeping to one
// axis. Style controls write the live shape only, never a key; their
// colours and sizes also serve the next new shape.

#include <QPointF>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "editors/EditorWindow.h"
#include "layers/SignLayer.h"

class ColourSwatch;
class PreviewConfinement;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QSpinBox;

class ShapeEditor : public EditorWindow {
    Q_OBJECT
  public:
    ShapeEditor(EditorSession& session, WatermarkDocument& document, Decoder& decoder,
                QWidget* parent = nullptr);
    ~ShapeEditor() override;

    // Asks for a colour: the one confirmed, or nothing when cancelled.
    // The colour dialog unless tests answer.
    std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)> pickColor;

    // `ADD_Sign_BUTTON`: a new shape of the checked kind on top, drawn next.
    void AddShape();
    // Ends the drawing as a right press does; nothing when not drawing.
    void FinishDrawing();

    // The shape being drawn (null when not drawing), and whether its last
    // point follows the mouse.
    TSignLayer* DrawnShape() const { return drawn_; }
    bool RubberBandActive() const { return rubberBand_; }
    bool PointerConfined() const;
    // The selected shape layer, or null.
    TSignLayer* SelectedShape() const;

    // The two lines of the drawing hint.
    static const QStringList& HintLines();

  protected:
    void ResetControls() override;
    void LoadLayer(TLayer& layer) override;
    void LoadKey(TLayer& layer, int key) override;
    void LoadAddedKey(TLayer& layer, int key) override;
    void RulerPressed() override {}
    void PreviewPressed(QPointF p, Qt::MouseButton button, Qt::KeyboardModifiers) override;
    void PreviewMoved(QPointF p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    enum class Hover { None, Shape, Handle };

    void Build();
    TShapeKind CheckedKind() const;
    // The enabling of the option controls for the checked radio.
    void ApplyRadio(TShapeKind kind);
    // Writes the live state of the selected shape (never a key), then
    // renders and records; nothing while loading.
    void WriteStyle(const std::function<void(TMySign_LAYER&)>& write);
    void PickSwatchColour(ColourSwatch* swatch, Qt::MouseButton button);
    void ShowPositionAndTurn(const TMySign_LAYER& s);
    void ShowStyle(TShapeKind kind, const TMySign_LAYER& s);
    void OpacityDragged();
    void RotationChanged();
    void PositionChanged();
    void HideAllHandles();
    TMySign_LAYER* SelectedKey() const;

    void PlacePoint(QPoint p);
    void EndDrawing();
    void ShowHintIfFirst();
    int PickShapeAt(QPoint p) const;
    Hover HoverAt(QPoint p) const;
    void MoveShape(QPointF p, Qt::KeyboardModifiers mods);
    void MovePoint(QPointF p, Qt::KeyboardModifiers mods);

    std::unique_ptr<PreviewConfinement> confinement_;  // gone before the preview
    TSignLayer* drawn_ = nullptr;  // the shape being drawn, wherever it stands in the list
    bool rubberBand_ = false;
    Hover hover_ = Hover::None;  // the cursor shown: it decides what a press does

    QRadioButton* lineRadio_ = nullptr;
    QRadioButton* curveRadio_ = nullptr;
    QRadioButton* rectangleRadio_ = nullptr;
    QRadioButton* ellipseRadio_ = nullptr;
    QCheckBox* lineArrow_ = nullptr;
    QSpinBox* lineArrowSize_ = nullptr;
    QCheckBox* lineClose_ = nullptr;
    QCheckBox* lineFill_ = nullptr;
    ColourSwatch* lineColour_ = nullptr;
    QCheckBox* curveArrow_ = nullptr;
    QSpinBox* curveArrowSize_ = nullptr;
    QCheckBox* rectangleFill_ = nullptr;
    ColourSwatch* rectangleColour_ = nullptr;
    QCheckBox* ellipseFill_ = nullptr;
    ColourSwatch* ellipseColour_ = nullptr;
    ColourSwatch* drawColour_ = nullptr;
    QSpinBox* lineWidth_ = nullptr;
    TrackSlider* opacity_ = nullptr;
    QLabel* opacityLabel_ = nullptr;
    TrackSlider* rotation_ = nullptr;
    QLabel* rotationLabel_ = nullptr;
    QSpinBox* rotateTimes_ = nullptr;
    QDoubleSpinBox* signX_ = nullptr;
    QDoubleSpinBox* signY_ = nullptr;
};
