/*
 * Builds the shape editor's controls and runs its two modes on the preview: drawing a new shape
 * and editing existing ones. AddShape puts a new TSignLayer on top, records it in drawn_ and
 * confines the pointer. Left presses then go to PlacePoint, and a right press, Esc, closing or
 * hiding go to FinishDrawing; both end in EndDrawing, which releases the confinement and keeps or
 * drops the shape. Outside drawing, a button-less move records in hover_ whether a handle or a
 * shape is under the pointer, and a later drag moves that point or the whole shape. While
 * Session().ControlsLoading is set, the controls write nothing.
 */
#include "editors/ShapeEditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

#include "conversion/NewLayerDefaults.h"
#include "conversion/WatermarkTemplate.h"
#include "editors/ColourSwatch.h"
#include "editors/ControlMath.h"
#include "editors/LayerListView.h"
#include "editors/PreviewConfinement.h"
#include "editors/PreviewDisplay.h"
#include "editors/TimelineView.h"
#include "editors/TrackSlider.h"
#include "layers/Geometry.h"
#include "layers/shape/ShapeDrawing.h"

namespace {

constexpr int kHoverReach = 7;  // frame pixels around a point that give the hand
// Shape points stay where a template can hold them (16.16 fixed point).
constexpr double kMinCoordinate = -32768;
constexpr double kMaxCoordinate = 32767;

// Lines and curves grow point by point. Rectangles and ellipses are done after two corners, as
// PlacePoint applies.
bool IsPointShape(TShapeKind kind) {
    return kind == TShapeKind::Line || kind == TShapeKind::Curve;
}

TFixedPoint FixedAt(QPoint p) {
    return {FloatToFixed(p.x()), FloatToFixed(p.y())};
}

// Moves a fixed-point coordinate by whole pixels, clamped to the template range: 32760 moved by 10
// becomes 32767.
int32_t Shifted(int32_t coordinate, int by) {
    return FloatToFixed(std::clamp(FixedToFloat(coordinate) + by, kMinCoordinate, kMaxCoordinate));
}

// Integer box from 1 to 1000 for arrow sizes and the line width.
QSpinBox* SizeBox(const char* name, int value, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(1, 1000);
    box->setValue(value);
    return box;
}

QCheckBox* Check(const char* name, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel* ValueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(36);
    return label;
}

}  // namespace

const QStringList& ShapeEditor::HintLines() {
    static const QStringList lines{QStringLiteral("1: Left click to start creating a shape."),
                                   QStringLiteral("2: Right click to finish.")};
    return lines;
}

ShapeEditor::ShapeEditor(EditorSession& session, WatermarkDocument& document, Decoder& decoder,
                         QWidget* parent)
    : EditorWindow(session, document, decoder, LayerKind::Sign, parent), pickColor(AskColour) {
    setObjectName("TADD_SIGN_FORM");
    setWindowTitle(QStringLiteral("Shape"));
    confinement_ = std::make_unique<PreviewConfinement>(*Display());
    // Esc finishes only once a first point is placed (rubberBand_); before that it is ignored.
    confinement_->escape = [this] {
        if (rubberBand_) FinishDrawing();
    };
    Build();
    // A layer of another kind made current leaves no shape with handles.
    connect(List(), &QListWidget::currentRowChanged, this, [this] {
        if (!SelectedShape()) HideAllHandles();
    });
}

ShapeEditor::~ShapeEditor() = default;

void ShapeEditor::Build() {
    QWidget* area = ControlsArea();
    area->setMinimumWidth(380);  // the four kinds' options side by side, two by two
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;

    auto* add = new QToolButton(area);
    add->setObjectName("ADD_Sign_BUTTON");
    add->setText(tr("Add"));
    add->setToolTip(tr("Add a shape, then draw it on the preview"));
    grid->addWidget(new QLabel(tr("Click the 'Add' button to start ->"), area), row, 0, 1, 3);
    grid->addWidget(add, row++, 3);
    connect(add, &QToolButton::clicked, this, &ShapeEditor::AddShape);

    // The defaults of a new shape of each kind give the controls their first values.
    const TMySign_LAYER line = NewSignLayerState(TShapeKind::Line);
    const TMySign_LAYER curve = NewSignLayerState(TShapeKind::Curve);
    const TMySign_LAYER rectangle = NewSignLayerState(TShapeKind::Rectangle);
    const TMySign_LAYER ellipse = NewSignLayerState(TShapeKind::Ellipse);

    auto* kinds = new QButtonGroup(area);
    // Each radio's id in the group is its kind's value, which the end of Build uses to check
    // kNewShapeKind's radio.
    auto radio = [&](const char* name, const QString& text, TShapeKind kind) {
        auto* button = new QRadioButton(text, area);
        button->setObjectName(QLatin1String(name));
        kinds->addButton(button, int(kind));
        // Checking a radio only enables its kind's options, loading or not.
        connect(button, &QRadioButton::toggled, this, [this, kind](bool on) {
            if (on) ApplyRadio(kind);
        });
        return button;
    };

    auto* lineBox = new QGroupBox(area);
    auto* lineRow = new QGridLayout(lineBox);
    lineRadio_ = radio("line_radio", ShapeCaption(0), TShapeKind::Line);
    lineArrow_ = Check("line_arrow", tr("Arrow"), lineBox);
    lineArrowSize_ = SizeBox("line_arrow_size", line.ArrowSize, lineBox);
    lineClose_ = Check("line_close", tr("Close"), lineBox);
    lineFill_ = Check("line_fill", tr("Fill"), lineBox);
    lineColour_ = new ColourSwatch("line_color", lineBox);
    lineColour_->ShowColour(line.FillColor);
    lineRow->addWidget(lineRadio_, 0, 0, 1, 3);
    lineRow->addWidget(lineArrow_, 1, 0);
    lineRow->addWidget(lineArrowSize_, 1, 1);
    lineRow->addWidget(lineClose_, 2, 0);
    lineRow->addWidget(lineFill_, 2, 1);
    lineRow->addWidget(lineColour_, 2, 2);
    grid->addWidget(lineBox, row, 0, 1, 2);

    auto* curveBox = new QGroupBox(area);
    auto* curveRow = new QGridLayout(curveBox);
    curveRadio_ = radio("BZ_RADIO", ShapeCaption(1), TShapeKind::Curve);
    curveArrow_ = Check("curve_arrow", tr("Arrow"), curveBox);
    curveArrowSize_ = SizeBox("curve_arrow_size", curve.ArrowSize, curveBox);
    curveRow->addWidget(curveRadio_, 0, 0, 1, 2);
    curveRow->addWidget(curveArrow_, 1, 0);
    curveRow->addWidget(curveArrowSize_, 1, 1);
    grid->addWidget(curveBox, row++, 2, 1, 2);

    auto* rectangleBox = new QGroupBox(area);
    auto* rectangleRow = new QGridLayout(rectangleBox);
    rectangleRadio_ = radio("R_RADIO", ShapeCaption(2), TShapeKind::Rectangle);
    rectangleFill_ = Check("R_FILL", tr("Fill"), rectangleBox);
    rectangleColour_ = new ColourSwatch("R_FILLCOLOR", rectangleBox);
    rectangleColour_->ShowColour(rectangle.FillColor);
    rectangleRow->addWidget(rectangleRadio_, 0, 0, 1, 2);
    rectangleRow->addWidget(rectangleFill_, 1, 0);
    rectangleRow->addWidget(rectangleColour_, 1, 1);
    grid->addWidget(rectangleBox, row, 0, 1, 2);

    auto* ellipseBox = new QGroupBox(area);
    auto* ellipseRow = new QGridLayout(ellipseBox);
    ellipseRadio_ = radio("CIR_RADIO", ShapeCaption(3), TShapeKind::Ellipse);
    ellipseFill_ = Check("CIR_FILL", tr("Fill"), ellipseBox);
    ellipseColour_ = new ColourSwatch("CIR_FILLCOLOR", ellipseBox);
    ellipseColour_->ShowColour(ellipse.FillColor);
    ellipseRow->addWidget(ellipseRadio_, 0, 0, 1, 2);
    ellipseRow->addWidget(ellipseFill_, 1, 0);
    ellipseRow->addWidget(ellipseColour_, 1, 1);
    grid->addWidget(ellipseBox, row++, 2, 1, 2);

    drawColour_ = new ColourSwatch("DRAW_COLOR", area);
    drawColour_->ShowColour(line.LineColor);
    lineWidth_ = SizeBox("LINE_WIDTH", line.LineWidth, area);
    grid->addWidget(new QLabel(tr("Line colour"), area), row, 0);
    grid->addWidget(drawColour_, row, 1);
    grid->addWidget(new QLabel(tr("Line width"), area), row, 2);
    grid->addWidget(lineWidth_, row++, 3);

    opacity_ = new TrackSlider(kOpacityTrack, area);
    opacity_->setObjectName("Opacity_JD");
    opacityLabel_ = ValueLabel("Label5", area);
    grid->addWidget(new QLabel(tr("Opacity"), area), row, 0);
    grid->addWidget(opacity_, row, 1, 1, 2);
    grid->addWidget(opacityLabel_, row++, 3);
    // The slider's value is ignored; OpacityDragged reads the offset itself.
    ConnectValueSlider(opacity_, kOpacityTrack, [this](int) { OpacityDragged(); });

    rotation_ = new TrackSlider(kRotationTrack, area);
    rotation_->setObjectName("Rotate_JD");
    rotationLabel_ = ValueLabel("Label6", area);
    rotateTimes_ = new QSpinBox(area);
    rotateTimes_->setObjectName("ROTATE_X");
    rotateTimes_->setRange(1, kRotateTimesMax);
    rotateTimes_->setPrefix(QStringLiteral("x "));
    grid->addWidget(new QLabel(tr("Rotation"), area), row, 0);
    grid->addWidget(rotation_, row, 1, 1, 2);
    grid->addWidget(rotationLabel_, row++, 3);
    grid->addWidget(rotateTimes_, row++, 1);
    ConnectValueSlider(rotation_, kRotationTrack, [this](int) { RotationChanged(); });
    // Outside loading, a change of the turn count rewrites the angle and ends a step at once.
    connect(rotateTimes_, &QSpinBox::valueChanged, this, [this] {
        if (Session().ControlsLoading) return;
        RotationChanged();
        emit changeFinished();
    });

    // The position of the current shape, carried for templates, not shown.
    signX_ = new QDoubleSpinBox(area);
    signX_->setObjectName("sign_x");
    signY_ = new QDoubleSpinBox(area);
    signY_->setObjectName("sign_y");
    // Hidden, the boxes still run PositionChanged on each change, so code that only shows a
    // position sets them inside Loading.
    for (QDoubleSpinBox* box : {signX_, signY_}) {
        box->setRange(-kMaxTemplatePosition, kMaxTemplatePosition);
        box->setDecimals(6);
        box->hide();
        connect(box, &QDoubleSpinBox::valueChanged, this, &ShapeEditor::PositionChanged);
    }

    auto* close = new QToolButton(area);
    close->setObjectName("VaskButton11");
    close->setText(tr("Close"));
    grid->addWidget(close, row++, 3, Qt::AlignRight | Qt::AlignBottom);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    grid->setRowStretch(row, 1);

    // Style controls write the live shape; arrow and closing of a line
    // exclude each other, and their enabling runs even while loading.
    connect(lineArrow_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            {
                // Close is unchecked with its signals blocked, so its handler neither writes the
                // style nor undoes the enabling set here.
                const QSignalBlocker quiet(lineClose_);
                lineClose_->setChecked(false);
            }
            lineArrowSize_->setEnabled(true);
            lineFill_->setEnabled(false);
            lineColour_->setEnabled(false);
        }
        // The state follows the boxes: an arrow clears Closed, and unchecking clears only
        // ArrowHead.
        WriteStyle([on](TMySign_LAYER& s) {
            s.ArrowHead = on;
            if (on) s.Closed = 0;
        });
    });
    connect(lineClose_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            {
                const QSignalBlocker quiet(lineArrow_);
                lineArrow_->setChecked(false);
            }
            lineArrowSize_->setEnabled(false);
            lineFill_->setEnabled(true);
            lineColour_->setEnabled(true);
        }
        WriteStyle([on](TMySign_LAYER& s) {
            s.Closed = on;
            if (on) s.ArrowHead = 0;
        });
    });
    for (QCheckBox* fill : {lineFill_, rectangleFill_, ellipseFill_})
        connect(fill, &QCheckBox::toggled, this,
                [this](bool on) { WriteStyle([on](TMySign_LAYER& s) { s.Filled = on; }); });
    connect(curveArrow_, &QCheckBox::toggled, this,
            [this](bool on) { WriteStyle([on](TMySign_LAYER& s) { s.ArrowHead = on; }); });
    for (QSpinBox* size : {lineArrowSize_, curveArrowSize_})
        connect(size, &QSpinBox::valueChanged, this,
                [this](int v) { WriteStyle([v](TMySign_LAYER& s) { s.ArrowSize = v; }); });
    connect(lineWidth_, &QSpinBox::valueChanged, this,
            [this](int v) { WriteStyle([v](TMySign_LAYER& s) { s.LineWidth = v; }); });
    // A swatch reports the button it was released with; PickSwatchColour acts only on the left
    // one.
    for (ColourSwatch* swatch : {drawColour_, lineColour_, rectangleColour_, ellipseColour_})
        swatch->released = [this, swatch](Qt::MouseButton b) { PickSwatchColour(swatch, b); };

    // The group starts unchecked, so checking this radio toggles it and ApplyRadio sets the first
    // enabling.
    kinds->button(int(kNewShapeKind))->setChecked(true);
}

TSignLayer* ShapeEditor::SelectedShape() const {
    return dynamic_cast<TSignLayer*>(EditedLayer());
}

// Returns the key the state names as selected, or null when no shape is selected or the index lies
// outside Keyframes.
TMySign_LAYER* ShapeEditor::SelectedKey() const {
    TSignLayer* shape = SelectedShape();
    if (!shape) return nullptr;
    const int key = shape->State.SelectedKeyIndex;
    if (key < 0 || key >= static_cast<int>(shape->Keyframes.size())) return nullptr;
    return shape->Keyframes[static_cast<size_t>(key)].get();
}

// True only while the preview holds the grab, which a focus loss ends before Release does.
bool ShapeEditor::PointerConfined() const {
    return confinement_->Grabbing();
}

// Falls back to Line when no other radio is checked.
TShapeKind ShapeEditor::CheckedKind() const {
    if (curveRadio_->isChecked()) return TShapeKind::Curve;
    if (rectangleRadio_->isChecked()) return TShapeKind::Rectangle;
    if (ellipseRadio_->isChecked()) return TShapeKind::Ellipse;
    return TShapeKind::Line;
}

// Only the enabling changes; the shape's state and the controls' values stay as they are.
void ShapeEditor::ApplyRadio(TShapeKind kind) {
    const bool line = kind == TShapeKind::Line;
    for (QWidget* w : std::initializer_list<QWidget*>{lineArrow_, lineArrowSize_, lineClose_,
                                                      lineFill_, lineColour_})
        w->setEnabled(line);
    curveArrow_->setEnabled(kind == TShapeKind::Curve);
    curveArrowSize_->setEnabled(kind == TShapeKind::Curve);
    rectangleFill_->setEnabled(kind == TShapeKind::Rectangle);
    rectangleColour_->setEnabled(kind == TShapeKind::Rectangle);
    ellipseFill_->setEnabled(kind == TShapeKind::Ellipse);
    ellipseColour_->setEnabled(kind == TShapeKind::Ellipse);
}

// Every style control goes through here. While controls load, or with no shape selected, the value
// stays in the control alone, where AddShape reads it for the next shape. Otherwise the value is
// written to the live State, the preview is redrawn and one changeFinished ends the step.
void ShapeEditor::WriteStyle(const std::function<void(TMySign_LAYER&)>& write) {
    if (Session().ControlsLoading) return;
    TSignLayer* shape = SelectedShape();
    if (!shape) return;
    write(shape->State);
    RenderPreview();
    emit changeFinished();
}

void ShapeEditor::PickSwatchColour(ColourSwatch* swatch, Qt::MouseButton button) {
    if (button != Qt::LeftButton || Session().ControlsLoading) return;
    const std::optional<QColor> chosen = pickColor(this, ToQColor(swatch->Colour()));
    if (!chosen) return;
    // The swatch keeps the colour for the next new shape, selected or not.
    const TColor colour = FromQColor(*chosen);
    swatch->ShowColour(colour);
    // The line colour swatch sets LineColor; each kind's own swatch sets FillColor.
    WriteStyle(
        [&](TMySign_LAYER& s) { (swatch == drawColour_ ? s.LineColor : s.FillColor) = colour; });
}

// Puts opacity at the track's end, rotation at its start and the turn count at 1, with both labels
// at 0.
void ShapeEditor::ResetControls() {
    opacity_->SetOffset(kOpacityTrack);
    rotation_->SetOffset(0);
    opacityLabel_->setText(QStringLiteral("0"));
    rotationLabel_->setText(QStringLiteral("0"));
    rotateTimes_->setValue(1);
}

void ShapeEditor::HideAllHandles() {
    // Every shape layer loses its handles and its picked point, whichever layer is current.
    for (int i = 0; i < Layers().Count(); ++i) {
        if (auto* shape = dynamic_cast<TSignLayer*>(&Layers().At(i))) {
            shape->ShowHandles = 0;
            shape->SelectedPoint = -1;
        }
    }
}

void ShapeEditor::ShowPositionAndTurn(const TMySign_LAYER& s) {
    signX_->setValue(s.PosX);
    signY_->setValue(s.PosY);
    opacity_->SetOffset(OpacityOffset(s.Opacity));
    opacityLabel_->setText(QString::number(OpacityLabel(s.Opacity)));
    rotation_->SetOffset(RotationOffset(s.AngleSlider));
    rotationLabel_->setText(QString::number(s.AngleSlider));
    // RotateTimesFor may give any count; the box shows it held within 1..kRotateTimesMax.
    rotateTimes_->setValue(static_cast<int>(
        std::clamp<int64_t>(RotateTimesFor(s.Angle, s.AngleSlider), 1, kRotateTimesMax)));
}

void ShapeEditor::ShowStyle(TShapeKind kind, const TMySign_LAYER& s) {
    drawColour_->ShowColour(s.LineColor);
    lineWidth_->setValue(s.LineWidth);
    // Checking the kind's radio runs ApplyRadio, so the enabling matches the loaded kind. The
    // other kinds' controls keep their values.
    switch (kind) {
        case TShapeKind::Line:
            lineRadio_->setChecked(true);
            lineArrow_->setChecked(s.ArrowHead);
            lineArrowSize_->setValue(s.ArrowSize);
            lineClose_->setChecked(s.Closed);
            lineFill_->setChecked(s.Filled);
            lineColour_->ShowColour(s.FillColor);
            break;
        case TShapeKind::Curve:
            curveRadio_->setChecked(true);
            curveArrow_->setChecked(s.ArrowHead);
            curveArrowSize_->setValue(s.ArrowSize);
            break;
        case TShapeKind::Rectangle:
            rectangleRadio_->setChecked(true);
            rectangleFill_->setChecked(s.Filled);
            rectangleColour_->ShowColour(s.FillColor);
            break;
        case TShapeKind::Ellipse:
            ellipseRadio_->setChecked(true);
            ellipseFill_->setChecked(s.Filled);
            ellipseColour_->ShowColour(s.FillColor);
            break;
    }
}

void ShapeEditor::LoadLayer(TLayer& layer) {
    auto* shape = dynamic_cast<TSignLayer*>(&layer);
    if (!shape) return;
    // The shape made current is the one edited: it alone shows its handles
    // (not while it is being drawn).
    HideAllHandles();
    // A shape still being drawn shows no handles, and any picked point is dropped on each load.
    shape->ShowHandles = shape->DrawingMode ? 0 : 1;
    shape->SelectedPoint = -1;
    ShowPositionAndTurn(shape->State);
    ShowStyle(shape->ShapeKind, shape->State);
}

void ShapeEditor::LoadKey(TLayer& layer, int key) {
    auto* shape = dynamic_cast<TSignLayer*>(&layer);
    if (!shape || key < 0 || key >= static_cast<int>(shape->Keyframes.size())) return;
    const TMySign_LAYER& k = *shape->Keyframes[static_cast<size_t>(key)];
    ShowPositionAndTurn(k);
    ShowStyle(shape->ShapeKind, k);
}

// A key just added shows only its position and turn; the style controls keep what they show.
void ShapeEditor::LoadAddedKey(TLayer& layer, int key) {
    auto* shape = dynamic_cast<TSignLayer*>(&layer);
    if (!shape || key < 0 || key >= static_cast<int>(shape->Keyframes.size())) return;
    ShowPositionAndTurn(*shape->Keyframes[static_cast<size_t>(key)]);
}

// Writes the opacity to the live state and to the key under the playhead, if any, then redraws. It
// emits no changeFinished.
void ShapeEditor::OpacityDragged() {
    TSignLayer* shape = SelectedShape();
    if (!shape) return;
    shape->State.Opacity = OpacityForOffset(opacity_->Offset());
    opacityLabel_->setText(QString::number(OpacityLabel(shape->State.Opacity)));
    if (TMySign_LAYER* key = SelectedKey()) key->Opacity = shape->State.Opacity;
    RenderPreview();
}

void ShapeEditor::RotationChanged() {
    if (Session().ControlsLoading) return;
    TSignLayer* shape = SelectedShape();
    if (!shape) return;
    const int offset = rotation_->Offset();
    // The angle comes from the offset and the turn count together. AngleSlider comes from the
    // offset alone and is what the label shows.
    shape->State.Angle = AngleForOffset(offset, rotateTimes_->value());
    shape->State.AngleSlider = AngleSliderForOffset(offset);
    rotationLabel_->setText(QString::number(shape->State.AngleSlider));
    if (TMySign_LAYER* key = SelectedKey()) {
        key->Angle = shape->State.Angle;
        key->AngleSlider = shape->State.AngleSlider;
    }
    RenderPreview();
}

void ShapeEditor::PositionChanged() {
    if (Session().ControlsLoading) return;
    TSignLayer* shape = SelectedShape();
    if (!shape) return;
    shape->State.PosX = signX_->value();
    shape->State.PosY = signY_->value();
    RenderPreview();
    emit changeFinished();
}

void ShapeEditor::AddShape() {
    // Nothing is added while a shape is being drawn or when RoomForLayer refuses.
    if (drawn_ || !RoomForLayer()) return;
    const TShapeKind kind = CheckedKind();
    auto layer = std::make_unique<TSignLayer>(kind);
    TMySign_LAYER& s = layer->State;
    // The kind's defaults come first, then that kind's controls and the shared line controls
    // override them.
    s = NewSignLayerState(kind);
    s.LineColor = drawColour_->Colour();
    s.LineWidth = lineWidth_->value();
    switch (kind) {
        case TShapeKind::Line:
            s.ArrowHead = lineArrow_->isChecked();
            s.Closed = lineClose_->isChecked();
            s.ArrowSize = lineArrowSize_->value();
            s.Filled = lineFill_->isChecked();
            s.FillColor = lineColour_->Colour();
            break;
        case TShapeKind::Curve:
            s.ArrowHead = curveArrow_->isChecked();
            s.ArrowSize = curveArrowSize_->value();
            break;
        case TShapeKind::Rectangle:
            s.Filled = rectangleFill_->isChecked();
            s.FillColor = rectangleColour_->Colour();
            break;
        case TShapeKind::Ellipse:
            s.Filled = ellipseFill_->isChecked();
            s.FillColor = ellipseColour_->Colour();
            break;
    }
    HideAllHandles();
    // DrawingMode marks the layer as being drawn until EndDrawing, and a false rubberBand_ means
    // no point is placed yet. PlacePoint overwrites the last point, so the new state must already
    // hold one.
    layer->DrawingMode = 1;
    drawn_ = layer.get();
    rubberBand_ = false;
    // The new layer goes on top at index 0, and the current layer index, the refilled list and the
    // selection then follow it.
    Layers().InsertTop(std::move(layer));
    Session().CurrentLayerIndex = 0;
    List()->Refill();
    List()->show();
    List()->setFocus();
    SelectLayer(0);
    Timeline()->Refresh();
    // The pointer and the keys stay with the preview until EndDrawing releases them.
    confinement_->Confine();
    Display()->setCursor(Qt::CrossCursor);
    hover_ = Hover::None;
    RenderPreview();
}

void ShapeEditor::ShowHintIfFirst() {
    // The hint appears once per session, on a move before the first press, while the shape holds
    // only its starting point.
    if (Session().DrawHintShown || rubberBand_ || drawn_->State.Points.size() != 1) return;
    Session().DrawHintShown = true;
    Display()->ShowHint(HintLines());
}

// A press fixes the last point and, unless the shape is complete, appends a copy that follows the
// mouse. A rectangle starts with one point: the first press sets it and adds a second, and the
// second press sets that one and ends the drawing.
void ShapeEditor::PlacePoint(QPoint p) {
    std::vector<TFixedPoint>& points = drawn_->State.Points;
    rubberBand_ = true;
    points.back() = FixedAt(p);
    const bool box = !IsPointShape(drawn_->ShapeKind);
    // A box is done with its second corner; a line stops at the most points
    // a template holds.
    if ((box && points.size() >= 2) || points.size() >= size_t(kMaxTemplatePoints)) {
        EndDrawing();
        return;
    }
    // The rubber-band point starts where the press was, so that nothing
    // jumps should the preview be drawn before the mouse moves.
    points.push_back(points.back());
}

// Does nothing when no shape is being drawn, as on a close or hide. The popped point is the rubber
// band; before any press it is the starting point itself, which leaves too few points and removes
// the shape.
void ShapeEditor::FinishDrawing() {
    if (!drawn_) return;
    std::vector<TFixedPoint>& points = drawn_->State.Points;
    if (!points.empty()) points.pop_back();
    Display()->setFocus();
    EndDrawing();
}

void ShapeEditor::EndDrawing() {
    TSignLayer* shape = drawn_;
    // The drawing state is cleared first, so the layer is an ordinary shape whether it is kept or
    // removed.
    drawn_ = nullptr;
    rubberBand_ = false;
    shape->DrawingMode = 0;
    confinement_->Release();
    Display()->setCursor(Qt::ArrowCursor);
    hover_ = Hover::None;

    TMySign_LAYER& s = shape->State;
    // A curve needs three points and any other kind two: a line with one press and then a right
    // click keeps a single point and is removed.
    const size_t needed = shape->ShapeKind == TShapeKind::Curve ? 3 : 2;
    if (s.Points.size() < needed) {
        // Too few points: the shape goes without a word, and without a step
        // to undo.
        const int index = Layers().IndexOf(shape);
        if (index >= 0) {
            Layers().Remove(index);
            const QSignalBlocker quiet(List());
            // The list item is removed with signals blocked, and the top layer, if any, becomes
            // current.
            delete List()->takeItem(index);
        }
        if (Layers().IsEmpty()) {
            Session().CurrentLayerIndex = -1;
            Timeline()->Refresh();
        } else {
            List()->setFocus();
            Session().CurrentLayerIndex = 0;
            SelectLayer(0);
        }
        RenderPreview();
        return;
    }
    const QImage& frame = Session().PreviewFrame;
    if (IsPointShape(shape->ShapeKind) && !frame.isNull()) {
        // A line's or curve's position is its leftmost and topmost point as a percentage of the
        // frame: a smallest x of 72 in a 720 px frame gives 10.
        s.PosX = MinX(s.Points) / frame.width() * 100;
        s.PosY = MinY(s.Points) / frame.height() * 100;
        if (shape == SelectedShape())
            Loading([&] {
                signX_->setValue(s.PosX);
                signY_->setValue(s.PosY);
            });
    }
    RenderPreview();
    emit changeFinished();
}

int ShapeEditor::PickShapeAt(QPoint p) const {
    // The search starts at index 0, the top, so the uppermost enabled, pickable shape under the
    // point wins. The result is -1 when none is hit.
    for (int i = 0; i < Layers().Count(); ++i) {
        const auto* shape = dynamic_cast<const TSignLayer*>(&Layers().At(i));
        if (!shape || !shape->Enabled || !MayPick(i)) continue;
        if (ShapeHitTest(*shape, p.x(), p.y())) return i;
    }
    return -1;
}

ShapeEditor::Hover ShapeEditor::HoverAt(QPoint p) const {
    // Near a point of the shape being edited, whatever its turn.
    if (const TSignLayer* current = SelectedShape(); current && current->ShowHandles) {
        for (const TFixedPoint& point : current->State.Points) {
            const double x = FixedToFloat(point.X), y = FixedToFloat(point.Y);
            if (PointInBox(x - kHoverReach, y - kHoverReach, x + kHoverReach, y + kHoverReach,
                           p.x(), p.y()))
                return Hover::Handle;
        }
    }
    return PickShapeAt(p) >= 0 ? Hover::Shape : Hover::None;
}

void ShapeEditor::PreviewPressed(QPointF framePoint, Qt::MouseButton button,
                                 Qt::KeyboardModifiers) {
    EditorSession& session = Session();
    // Frame positions are rounded to whole pixels before any test.
    const QPoint p(int(RoundToInt(framePoint.x())), int(RoundToInt(framePoint.y())));
    // While drawing, a left press places a point and a right press finishes; any other button is
    // ignored, and none of them starts a drag.
    if (drawn_) {
        if (button == Qt::LeftButton)
            PlacePoint(p);
        else if (button == Qt::RightButton)
            FinishDrawing();
        return;
    }
    session.MouseDragging = true;
    session.LastMousePos = p;
    // MouseDragging and LastMousePos are set even with no frame, but then nothing is picked.
    if (session.PreviewFrame.isNull()) return;
    if (hover_ == Hover::Handle) {
        // Points are taken only on an unturned shape, within the handle drawn.
        TSignLayer* current = SelectedShape();
        if (!current || current->State.Angle != 0 || !current->ShowHandles) return;
        // The press reach comes from EditorAidSize of the frame width, not kHoverReach, so a hover
        // that shows the hand may still pick no point.
        const int k = EditorAidSize(session.PreviewFrame.width());
        const std::vector<TFixedPoint>& points = current->State.Points;
        for (size_t i = 0; i < points.size(); ++i) {
            const double x = FixedToFloat(points[i].X), y = FixedToFloat(points[i].Y);
            if (PointInBox(x - k, y - k, x + k, y + k, p.x(), p.y())) {
                current->SelectedPoint = static_cast<int32_t>(i);
                RenderPreview();
                return;
            }
        }
        return;
    }
    // A press away from any handle first hides every handle. A miss leaves no handles shown and
    // the current layer as it was.
    HideAllHandles();
    const int hit = PickShapeAt(p);
    if (hit >= 0) {
        static_cast<TSignLayer&>(Layers().At(hit)).ShowHandles = 1;
        session.CurrentLayerIndex = hit;
        SelectLayer(hit);
    }
    RenderPreview();
}

void ShapeEditor::PreviewMoved(QPointF framePoint, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers mods) {
    const QPoint p(int(RoundToInt(framePoint.x())), int(RoundToInt(framePoint.y())));
    if (drawn_) {
        // Before the first press only the hint can appear; after it, the last point follows the
        // pointer.
        if (!rubberBand_) {
            ShowHintIfFirst();
            return;
        }
        drawn_->State.Points.back() = FixedAt(p);
        RenderPreview();
        return;
    }
    // With no button held, or no drag begun, a move only updates hover_ and the cursor. A drag
    // acts on the hover_ recorded before its press.
    if (buttons == Qt::NoButton || !Session().MouseDragging) {
        hover_ = HoverAt(p);
        Display()->setCursor(hover_ == Hover::Handle  ? Qt::PointingHandCursor
                             : hover_ == Hover::Shape ? Qt::SizeAllCursor
                                                      : Qt::ArrowCursor);
        return;
    }
    if (hover_ == Hover::Shape)
        MoveShape(framePoint, mods);
    else if (hover_ == Hover::Handle)
        MovePoint(framePoint, mods);
}

void ShapeEditor::MoveShape(QPointF p, Qt::KeyboardModifiers mods) {
    TSignLayer* shape = SelectedShape();
    if (!shape || !shape->ShowHandles || Session().PreviewFrame.isNull()) return;
    TMySign_LAYER& s = shape->State;
    // DragPosition works from the stored position and the modifiers and gives an integer step per
    // axis, with flags for the axes that move.
    const DragStep step = DragPosition(s.PosX, s.PosY, p, mods);
    // With a key under the playhead the key moves and the next render
    // draws the shape from it; otherwise the live points move.
    TMySign_LAYER* key = SelectedKey();
    for (TFixedPoint& point : key ? key->Points : s.Points) {
        if (step.alongX) point.X = Shifted(point.X, step.dx);
        if (step.alongY) point.Y = Shifted(point.Y, step.dy);
    }
    // These are set inside Loading, as setting the boxes otherwise runs PositionChanged.
    Loading([&] {
        signX_->setValue(s.PosX);
        signY_->setValue(s.PosY);
    });
    RenderPreview();
}

void ShapeEditor::MovePoint(QPointF p, Qt::KeyboardModifiers mods) {
    TSignLayer* shape = SelectedShape();
    // As with a press, only an unturned shape showing its handles has its points moved.
    if (!shape || shape->State.Angle != 0 || !shape->ShowHandles) return;
    std::vector<TFixedPoint>& points = shape->State.Points;
    const int index = shape->SelectedPoint;
    if (index < 0 || index >= static_cast<int>(points.size())) return;
    const DragStep step = StepDrag(p, mods);
    TFixedPoint& point = points[static_cast<size_t>(index)];
    // An axis counts as moved only with a non-zero step along it, so the key copies just those
    // axes.
    const bool movedX = step.alongX && step.dx != 0;
    const bool movedY = step.alongY && step.dy != 0;
    if (movedX) point.X = Shifted(point.X, step.dx);
    if (movedY) point.Y = Shifted(point.Y, step.dy);
    // The key under the playhead takes what changed.
    TMySign_LAYER* key = SelectedKey();
    // The key takes the point only if it holds one at that index.
    if (key && index < static_cast<int>(key->Points.size())) {
        TFixedPoint& keyed = key->Points[static_cast<size_t>(index)];
        if (movedX) keyed.X = point.X;
        if (movedY) keyed.Y = point.Y;
    }
    RenderPreview();
}

void ShapeEditor::closeEvent(QCloseEvent* event) {
    // A shape still being drawn is finished, so its drawing marker never
    // reaches a saved template or a converted video.
    FinishDrawing();
    // Every shape is left with its handles hidden.
    HideAllHandles();
    EditorWindow::closeEvent(event);
}

void ShapeEditor::hideEvent(QHideEvent* event) {
    // Hiding also ends a drawing and so releases the confinement.
    FinishDrawing();
    EditorWindow::hideEvent(event);
}
