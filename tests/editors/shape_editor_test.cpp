// The shape editor on a real short video (offscreen), driven by the mouse
// on its preview: drawing each kind, the hint, picking and moving shapes
// and points (with keys and Shift), the handle sizes, the style controls
// and their enabling, loading layers and keys, opacity and rotation, what
// holds the input while a shape is drawn, closing mid-drawing and undo.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include "conversion/NewLayerDefaults.h"
#include "conversion/WatermarkTemplate.h"
#include "editors/ColourSwatch.h"
#include "editors/LayerListView.h"
#include "editors/PreviewDisplay.h"
#include "editors/ShapeEditor.h"
#include "editors/TimelineView.h"
#include "editors/TrackSlider.h"
#include "editors/WatermarkHistory.h"
#include "layers/Geometry.h"
#include "media/Decoder.h"
#include "media_fixtures.h"

namespace {

// The small test video's size; At() and the percentage checks on PosX and PosY assume the preview
// shows a frame of exactly this size.
constexpr int kWidth = 480;
constexpr int kHeight = 360;

// Builds a two-second grey video of the given size through the media fixtures; on failure it logs
// the fixture's errors and returns an empty path, which initTestCase rejects.
QString MakeVideo(const char* name, int width, int height) {
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = QLatin1String(name);
    recipe.source = "color=c=gray";
    recipe.width = width;
    recipe.height = height;
    recipe.seconds = "2";
    QString errors;
    const QString path = media_fixtures::MakeVideo(recipe, &errors);
    if (path.isEmpty()) qWarning("%s", qPrintable(errors));
    return path;
}

// Rounds a fixed-point frame point to whole pixels, so drawn and moved points can be compared with
// the integer points the tests clicked.
QPoint PointOf(TFixedPoint p) {
    return {int(RoundToInt(FixedToFloat(p.X))), int(RoundToInt(FixedToFloat(p.Y)))};
}

QList<QPoint> PointsOf(const std::vector<TFixedPoint>& points) {
    QList<QPoint> out;
    for (const TFixedPoint& p : points) out << PointOf(p);
    return out;
}

// "100,80 300,200" as points.
QList<QPoint> ParsePoints(const QString& text) {
    // Empty text gives an empty list, which drawingSequences reads as a dropped shape; each pair
    // is expected to hold a comma between x and y.
    QList<QPoint> out;
    for (const QString& pair : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(u',');
        out << QPoint(xy[0].toInt(), xy[1].toInt());
    }
    return out;
}

}  // namespace

// Each slot runs against a freshly built editor from init(), with empty layers, a reset history
// and a new session, so tests share only the two videos made in initTestCase.
class ShapeEditorTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void controlsStartFromTheNewShapeDefaults();
    void radiosEnableTheirKindsOptions_data();
    void radiosEnableTheirKindsOptions();
    void arrowAndClosingExcludeEachOther();
    void drawingSequences_data();
    void drawingSequences();
    void theRubberBandFollowsTheMouse();
    void drawingStopsAtTheMostPointsATemplateHolds();
    void theHintShowsOncePerRunUntilTheNextPicture();
    void onlyThePreviewReactsWhileDrawing();
    void closingWhileDrawingFinishesTheShape();
    void handlesTakeTheFirstPointWithinTheirSize_data();
    void handlesTakeTheFirstPointWithinTheirSize();
    void aPressPicksTheTopmostShapeAndFreezeKeepsToTheCurrent();
    void shapesAndPointsMoveWithAndWithoutAKey();
    void shiftKeepsTheLargerMovement_data();
    void shiftKeepsTheLargerMovement();
    void aKeyTurnedShapeMovesWholeOnly();
    void opacityAndRotationWriteTheSelectedKey();
    void loadingFromALayerAndFromAKey();
    void styleControlsWriteTheLiveShapeAndServeTheNextOne();
    void deletingTheLastKeyKeepsALinesTurn();

  private:
    template <class T>
    T* Find(const char* name) {
        // Controls are looked up by object name among the editor's descendants, so every test
        // depends on these names staying as they are.
        return editor_->findChild<T*>(QLatin1String(name));
    }
    // Index 0 is the newest shape, drawn on top, as the picking test relies on; the layer is cast
    // to the sign layer type without a check.
    TSignLayer& Shape(int i = 0) { return static_cast<TSignLayer&>(layers_.At(i)); }
    PreviewDisplay* Display() { return editor_->Display(); }
    // The display point showing frame point f (the frame is shown a little
    // larger than its pixels, so it rounds back to f).
    QPoint At(QPoint f) {
        // The frame rect gives the scaled frame's place on the display; a frame point (100, 80)
        // lands at left + 100 × scale, top + 80 × scale.
        const QRectF r = Display()->FrameRect();
        const double scale = r.width() / kWidth;
        return QPointF(r.left() + f.x() * scale, r.top() + f.y() * scale).toPoint();
    }
    // Moves reach the display as sent: the window system drops a move to
    // where the pointer already is, a hand's mouse never does.
    void Move(QPoint f, Qt::MouseButtons held = {}, Qt::KeyboardModifiers m = {}) {
        // Built by hand rather than through QTest::mouseMove so that the held buttons and
        // modifiers travel with the move, which drags and Shift moves need.
        QMouseEvent move(QEvent::MouseMove, At(f), Display()->mapToGlobal(At(f)), Qt::NoButton,
                         held, m);
        QApplication::sendEvent(Display(), &move);
    }
    void Press(QPoint f, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        QTest::mousePress(Display(), b, m, At(f));
    }
    void Release(QPoint f, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        QTest::mouseRelease(Display(), b, m, At(f));
    }
    void Click(QPoint f, Qt::MouseButton b = Qt::LeftButton) {
        Press(f, b);
        Release(f, b);
    }
    // A drag with the left button from `from` to `to` in one step.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = {}) {
        // The move first puts the hover state on `from`, so the press picks what lies under it,
        // the way a real pointer would arrive there.
        Move(from);
        Press(from, Qt::LeftButton, m);
        Move(to, Qt::LeftButton, m);
        Release(to, Qt::LeftButton, m);
    }
    void Add(const char* radio) {
        // Checking the radio sets the kind; the add button then puts a new shape in drawing mode
        // at index 0.
        Find<QRadioButton>(radio)->setChecked(true);
        Find<QToolButton>("ADD_Sign_BUTTON")->click();
    }
    // A line through `points`, finished by a right press.
    void DrawLine(const QList<QPoint>& points) {
        Add("line_radio");
        for (const QPoint& p : points) Click(p);
        // A right press in drawing mode finishes instead of adding a point, so the line keeps
        // exactly the clicked `points`.
        Click(points.back(), Qt::RightButton);
    }
    void DragSlider(const char* name, int dx) {
        // The thumb signals are emitted directly, so only the difference dx counts: Opacity_JD
        // starting at offset 160 ends at 80 after dx = -80, and Rotate_JD starting at 0 ends at 40
        // after dx = 40.
        auto* slider = Find<TrackSlider>(name);
        emit slider->thumbPressed(500);
        emit slider->thumbMoved(500 + dx);
        emit slider->thumbReleased();
    }
    void PlayheadAtColumn(int x) {
        // Placing the playhead alone is not enough: the timeline must refresh and the preview
        // re-render so the live state takes the keyed values for that time.
        session_.PlacePlayheadAtColumn(x);
        editor_->Timeline()->Refresh();
        editor_->RenderPreview();
    }
    void MakeEditor(const QString& video) {
        // The editor is built on the shared session, document and decoder; decoder_ is declared
        // before editor_, so it is destroyed after it.
        editor_ = std::make_unique<ShapeEditor>(session_, document_, *decoder_);
        editor_->SetHistory(&history_);
        editor_->show();
        // Waiting for the window to be exposed gives grab() and mapToGlobal real geometry to work
        // on.
        QVERIFY(QTest::qWaitForWindowExposed(editor_.get()));
        // A separate decoder only probes the duration that Activate needs; the editor keeps
        // working with decoder_.
        Decoder probe;
        QVERIFY(probe.Open(video));
        QVERIFY(editor_->Activate(video, probe.File().duration));
    }

    QString video_, wideVideo_;
    EditorSession session_;
    WatermarkDocument document_;
    // Bound to the document's layers, so it must stay declared after document_ for the document to
    // exist when it is bound.
    WatermarkLayers& layers_ = document_.Layers();
    WatermarkHistory history_;
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<ShapeEditor> editor_;
};

void ShapeEditorTest::initTestCase() {
    // Both videos are made once here and shared by every test; a missing one fails the whole run
    // at once.
    SetMediaLibraryMessages(false);
    video_ = MakeVideo("shape-editor.mp4", kWidth, kHeight);
    wideVideo_ = MakeVideo("shape-editor-wide.mp4", 1920, 1080);
    QVERIFY(!video_.isEmpty() && !wideVideo_.isEmpty());
}

void ShapeEditorTest::init() {
    // Every test starts from an empty session, no layers and a history whose base is the empty
    // layer list, so undo step counts start from there.
    session_ = EditorSession{};
    layers_.Clear();
    history_.Reset(layers_);
    decoder_ = std::make_unique<Decoder>();
    MakeEditor(video_);
}

void ShapeEditorTest::cleanup() {
    // The editor is reset before the decoder it was built on.
    editor_.reset();
    decoder_.reset();
}

void ShapeEditorTest::controlsStartFromTheNewShapeDefaults() {
    // The defaults for a new line are what the controls must show before any shape exists.
    const TMySign_LAYER line = NewSignLayerState(TShapeKind::Line);
    QVERIFY(Find<QRadioButton>("line_radio")->isChecked());
    QCOMPARE(Find<QSpinBox>("LINE_WIDTH")->value(), line.LineWidth);
    QCOMPARE(Find<QSpinBox>("LINE_WIDTH")->maximum(), 1000);
    QCOMPARE(Find<QSpinBox>("line_arrow_size")->value(), 8);
    QCOMPARE(Find<QSpinBox>("curve_arrow_size")->value(), 8);
    QCOMPARE(Find<ColourSwatch>("DRAW_COLOR")->Colour(), MakeColor(255, 0, 0));
    for (const char* fill : {"line_color", "R_FILLCOLOR", "CIR_FILLCOLOR"})
        QCOMPARE(Find<ColourSwatch>(fill)->Colour(), MakeColor(255, 255, 0));
    // Activation's resets.
    QCOMPARE(Find<TrackSlider>("Opacity_JD")->Offset(), 160);
    QCOMPARE(Find<TrackSlider>("Rotate_JD")->Offset(), 0);
    QCOMPARE(Find<QLabel>("Label5")->text(), QStringLiteral("0"));
    QCOMPARE(Find<QLabel>("Label6")->text(), QStringLiteral("0"));
    QCOMPARE(Find<QSpinBox>("ROTATE_X")->value(), 1);
    QCOMPARE(editor_->objectName(), QStringLiteral("TADD_SIGN_FORM"));
    QCOMPARE(editor_->windowTitle(), QStringLiteral("Shape"));
    QCOMPARE(Display()->objectName(), QStringLiteral("SIGN_DISPLAY"));

    // A new shape takes the controls; every kind gets its own options.
    Find<QSpinBox>("LINE_WIDTH")->setValue(5);
    Find<QCheckBox>("R_FILL")->setChecked(true);
    // The rectangle takes the width 5 and the fill tick set just above, not the kind's defaults.
    Add("R_RADIO");
    const TMySign_LAYER& s = Shape().State;
    QCOMPARE(Shape().ShapeKind, TShapeKind::Rectangle);
    // Before its first press the new shape holds one point at the origin and sits at the 50 %
    // centre; DrawingMode 1 marks it as being drawn, and the pointer is confined to the preview.
    QCOMPARE(PointsOf(s.Points), QList<QPoint>{QPoint(0, 0)});
    QCOMPARE(s.PosX, 50.0);
    QCOMPARE(s.PosY, 50.0);
    QCOMPARE(s.LineWidth, 5);
    QCOMPARE(s.LineColor, MakeColor(255, 0, 0));
    QCOMPARE(s.Opacity, 255);
    QCOMPARE(s.Filled, uint8_t{1});
    QCOMPARE(s.FillColor, MakeColor(255, 255, 0));
    QCOMPARE(Shape().DrawingMode, uint8_t{1});
    QCOMPARE(Shape().ShowHandles, uint8_t{0});
    QCOMPARE(session_.CurrentLayerIndex, 0);
    QCOMPARE(Display()->cursor().shape(), Qt::CrossCursor);
    QVERIFY(editor_->PointerConfined());
}

void ShapeEditorTest::radiosEnableTheirKindsOptions_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QStringList>("enabled");
    // Each row lists the only options its kind enables; every other option among the eleven
    // checked below must be disabled.
    QTest::newRow("line") << "line_radio"
                          << QStringList{"line_arrow", "line_arrow_size", "line_close", "line_fill",
                                         "line_color"};
    QTest::newRow("curve") << "BZ_RADIO" << QStringList{"curve_arrow", "curve_arrow_size"};
    QTest::newRow("rectangle") << "R_RADIO" << QStringList{"R_FILL", "R_FILLCOLOR"};
    QTest::newRow("circle") << "CIR_RADIO" << QStringList{"CIR_FILL", "CIR_FILLCOLOR"};
}

void ShapeEditorTest::radiosEnableTheirKindsOptions() {
    QFETCH(QString, radio);
    QFETCH(QStringList, enabled);
    const QStringList options{"line_arrow",  "line_arrow_size", "line_close",       "line_fill",
                              "line_color",  "curve_arrow",     "curve_arrow_size", "R_FILL",
                              "R_FILLCOLOR", "CIR_FILL",        "CIR_FILLCOLOR"};
    // From every other radio, and while loading too.
    for (const char* from : {"line_radio", "BZ_RADIO", "R_RADIO", "CIR_RADIO"}) {
        // Starting from a different radio makes the check a real toggle, since checking an already
        // checked radio button emits nothing.
        if (radio == QLatin1String(from)) continue;
        Find<QRadioButton>(from)->setChecked(true);
        // ControlsLoading is set around the switch to show that enabling still follows the radio
        // while controls are being loaded.
        session_.ControlsLoading = true;
        editor_->findChild<QRadioButton*>(radio)->setChecked(true);
        session_.ControlsLoading = false;
        for (const QString& option : options)
            QVERIFY2(editor_->findChild<QWidget*>(option)->isEnabled() == enabled.contains(option),
                     qPrintable(option + " from " + from));
    }
}

void ShapeEditorTest::arrowAndClosingExcludeEachOther() {
    auto* arrow = Find<QCheckBox>("line_arrow");
    auto* close = Find<QCheckBox>("line_close");
    auto* size = Find<QSpinBox>("line_arrow_size");
    auto* fill = Find<QCheckBox>("line_fill");
    auto* colour = Find<ColourSwatch>("line_color");
    // With no shape, and while loading: the rules run all the same.
    arrow->setChecked(true);
    QVERIFY(size->isEnabled() && !fill->isEnabled() && !colour->isEnabled());
    session_.ControlsLoading = true;
    close->setChecked(true);
    session_.ControlsLoading = false;
    QVERIFY(!arrow->isChecked());
    QVERIFY(!size->isEnabled() && fill->isEnabled() && colour->isEnabled());
    close->setChecked(false);  // unchecking enables nothing
    QVERIFY(!size->isEnabled() && fill->isEnabled());

    // On a line the fields follow: one on, the other off.
    DrawLine({{100, 100}, {200, 100}});
    // With a line present each tick also writes its field: close sets Closed, then the arrow sets
    // ArrowHead and clears Closed.
    close->setChecked(true);
    QCOMPARE(Shape().State.Closed, uint8_t{1});
    arrow->setChecked(true);
    QCOMPARE(Shape().State.ArrowHead, uint8_t{1});
    QCOMPARE(Shape().State.Closed, uint8_t{0});
}

void ShapeEditorTest::drawingSequences_data() {
    // L x,y: left click; R: right click; E: Esc. Points as drawn, or none
    // when the shape was dropped.
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("gestures");
    QTest::addColumn<QString>("points");
    QTest::newRow("two-point line") << "line_radio"
                                    << "L100,80 L300,200 R"
                                    << "100,80 300,200";
    // A curve needs three presses; with only two, the right press drops it.
    QTest::newRow("curve of two presses") << "BZ_RADIO"
                                          << "L100,80 L300,200 R"
                                          << "";
    QTest::newRow("curve of three presses") << "BZ_RADIO"
                                            << "L100,80 L300,200 L150,300 R"
                                            << "100,80 300,200 150,300";
    // A rectangle finishes by itself at its second press, with no right press.
    QTest::newRow("rectangle ends at its second press") << "R_RADIO"
                                                        << "L50,60 L200,150"
                                                        << "50,60 200,150";
    QTest::newRow("circle of one press") << "CIR_RADIO"
                                         << "L50,60 R"
                                         << "";
    QTest::newRow("right press first") << "line_radio"
                                       << "R"
                                       << "";
    QTest::newRow("Esc after one press") << "line_radio"
                                         << "L100,80 E"
                                         << "";
    QTest::newRow("Esc before a press does nothing") << "line_radio"
                                                     << "E L100,80 E"
                                                     << "";
    QTest::newRow("Esc before a press, then drawn") << "line_radio"
                                                    << "E L100,80 L200,90 L210,300 E"
                                                    << "100,80 200,90 210,300";
}

void ShapeEditorTest::drawingSequences() {
    QFETCH(QString, radio);
    QFETCH(QString, gestures);
    QFETCH(QString, points);
    DrawLine({{20, 20}, {40, 20}});  // a shape underneath, which stays
    // Steps are counted from here, so the line drawn underneath is not part of the comparison.
    const size_t stepsBefore = history_.UndoSteps();
    Add(qPrintable(radio));
    // The shape in drawing is kept so the test can check that the same object becomes the finished
    // layer.
    TSignLayer* drawn = editor_->DrawnShape();
    QVERIFY(drawn);
    bool escWhileEmpty = false;
    for (const QString& g : gestures.split(u' ')) {
        if (g == QLatin1String("E")) {
            // Esc counts as pressed while empty only before the first press, when a shape is in
            // drawing but no rubber band follows the mouse yet; then the shape must stay in
            // drawing.
            escWhileEmpty = editor_->DrawnShape() && !editor_->RubberBandActive();
            QTest::keyClick(editor_->List(), Qt::Key_Escape);
            if (escWhileEmpty) QCOMPARE(editor_->DrawnShape(), drawn);
        } else if (g == QLatin1String("R")) {
            // The right press finishes or drops the shape; its place adds no point.
            Click({10, 10}, Qt::RightButton);
        } else {
            Click(ParsePoints(g.mid(1)).front());
        }
    }
    QVERIFY(editor_->isVisible());  // Esc never closed the window
    QVERIFY(!editor_->DrawnShape());
    QVERIFY(!editor_->PointerConfined());
    QCOMPARE(Display()->cursor().shape(), Qt::ArrowCursor);
    const QList<QPoint> expected = ParsePoints(points);
    // The dropped rows are the curve of two presses, the circle of one press, a right press first
    // and Esc after one press.
    if (expected.isEmpty()) {
        // Dropped without a step to undo; the shape below is current.
        QCOMPARE(layers_.Count(), 1);
        QCOMPARE(editor_->List()->count(), 1);
        QCOMPARE(session_.CurrentLayerIndex, 0);
        QCOMPARE(history_.UndoSteps(), stepsBefore);
        return;
    }
    QCOMPARE(layers_.Count(), 2);
    QCOMPARE(&Shape(), drawn);
    QCOMPARE(PointsOf(drawn->State.Points), expected);
    QCOMPARE(drawn->DrawingMode, uint8_t{0});
    QCOMPARE(history_.UndoSteps(), stepsBefore + 1);
    // Lines and curves take their position from the smallest x and y as a percentage of the frame:
    // 100,80 300,200 gives PosX 100 / 480 × 100 ≈ 20.83 and PosY 80 / 360 × 100 ≈ 22.22;
    // rectangles and circles keep 50.
    if (drawn->ShapeKind == TShapeKind::Line || drawn->ShapeKind == TShapeKind::Curve) {
        int minX = kWidth, minY = kHeight;
        for (const QPoint& p : expected) {
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
        }
        QCOMPARE(drawn->State.PosX, minX / double(kWidth) * 100);
        QCOMPARE(drawn->State.PosY, minY / double(kHeight) * 100);
    } else {
        QCOMPARE(drawn->State.PosX, 50.0);
        QCOMPARE(drawn->State.PosY, 50.0);
    }
    // One step takes the finished shape away.
    editor_->findChild<QAction*>("Undo")->trigger();
    QCOMPARE(layers_.Count(), 1);
}

void ShapeEditorTest::theRubberBandFollowsTheMouse() {
    Add("line_radio");
    Click({100, 80});
    // The first press makes two points, the second of which follows the mouse as the rubber band.
    QCOMPARE(PointsOf(Shape().State.Points), (QList<QPoint>{{100, 80}, {100, 80}}));
    Move({250, 120});
    QCOMPARE(PointsOf(Shape().State.Points), (QList<QPoint>{{100, 80}, {250, 120}}));
    // The shape is drawn as it goes.
    const QColor drawn = Display()->Shown().pixelColor(175, 100);
    QVERIFY2(drawn.red() > 200 && drawn.green() < 80, qPrintable(drawn.name()));
    // A pointer event from beyond the preview (the grab sends it there)
    // lands on its edge.
    QMouseEvent beyond(QEvent::MouseMove, QPointF(700, -40),
                       Display()->mapToGlobal(QPointF(700, -40)), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(Display(), &beyond);
    const QPoint last = PointOf(Shape().State.Points.back());
    QVERIFY2(last.x() <= kWidth && last.x() >= kWidth - 2 && last.y() <= 0 && last.y() >= -2,
             qPrintable(QStringLiteral("%1,%2").arg(last.x()).arg(last.y())));
}

void ShapeEditorTest::drawingStopsAtTheMostPointsATemplateHolds() {
    Add("line_radio");
    // Presses go straight through the display's signal, 400 to a row, so every point is distinct;
    // reaching kMaxTemplatePoints ends drawing without a right press.
    for (int i = 0; i < kMaxTemplatePoints; ++i)
        emit Display()->pressed(QPointF(i % 400, i / 400), Qt::LeftButton, {});
    QVERIFY(!editor_->DrawnShape());
    QCOMPARE(Shape().State.Points.size(), size_t(kMaxTemplatePoints));
    QCOMPARE(PointOf(Shape().State.Points.back()), QPoint(999 % 400, 999 / 400));
    QCOMPARE(Shape().DrawingMode, uint8_t{0});
}

void ShapeEditorTest::theHintShowsOncePerRunUntilTheNextPicture() {
    Move({30, 30});
    QVERIFY(Display()->Hint().isEmpty());  // nothing drawn yet
    Add("line_radio");
    // The grab before the hint is compared with the one after over a band of the display where the
    // hint is drawn.
    const QImage before = Display()->grab().toImage();
    Move({32, 30});
    QCOMPARE(Display()->Hint(), ShapeEditor::HintLines());
    // DrawHintShown in the session limits the hint to once per run, so the second shape below gets
    // none.
    QVERIFY(session_.DrawHintShown);
    const QImage hinted = Display()->grab().toImage();
    QVERIFY(hinted.copy(100, 160, 250, 40) != before.copy(100, 160, 250, 40));
    Move({40, 30});
    QCOMPARE(Display()->Hint(), ShapeEditor::HintLines());  // no new picture yet
    Click({40, 30});
    // The hint stays until a new picture is drawn; after the first press the rubber band draws one
    // and clears it.
    Move({60, 30});  // the rubber band draws a new picture
    QVERIFY(Display()->Hint().isEmpty());
    Click({60, 30}, Qt::RightButton);

    Add("line_radio");
    Move({30, 30});
    QVERIFY(Display()->Hint().isEmpty());
    Click({30, 30}, Qt::RightButton);
}

void ShapeEditorTest::onlyThePreviewReactsWhileDrawing() {
    DrawLine({{20, 20}, {40, 20}});
    const size_t steps = history_.UndoSteps();
    Add("line_radio");
    Click({100, 100});
    QVERIFY(editor_->PointerConfined());
    // Neither shortcuts nor the list's keys act meanwhile.
    QTest::keyClick(editor_->List(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(editor_->List(), Qt::Key_Down);
    QCOMPARE(Shape().KeyframeCount(), size_t{0});
    QCOMPARE(layers_.Count(), 2);
    QCOMPARE(editor_->DrawnShape(), &Shape(0));
    // Losing the focus lets go of the pointer; the controls stay inert.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(editor_.get(), &deactivate);
    QVERIFY(!editor_->PointerConfined());
    QTest::mouseClick(Find<QToolButton>("ADD_KEY"), Qt::LeftButton);
    QCOMPARE(Shape().KeyframeCount(), size_t{0});
    Click({200, 100});
    // Esc with two points finishes the line, which adds the one undo step checked below.
    QTest::keyClick(editor_->List(), Qt::Key_Escape);
    QCOMPARE(PointsOf(Shape().State.Points), (QList<QPoint>{{100, 100}, {200, 100}}));
    QCOMPARE(history_.UndoSteps(), steps + 1);
    // Afterwards the controls work again.
    QTest::mouseClick(Find<QToolButton>("ADD_KEY"), Qt::LeftButton);
    QCOMPARE(Shape().KeyframeCount(), size_t{1});
}

void ShapeEditorTest::closingWhileDrawingFinishesTheShape() {
    Add("line_radio");
    Click({100, 100});
    Click({200, 150});
    Move({300, 300});
    // VaskButton11 closes the editor; the rubber band point at 300,300 is discarded and the two
    // pressed points remain.
    Find<QToolButton>("VaskButton11")->click();
    QVERIFY(!editor_->isVisible());
    QVERIFY(!editor_->DrawnShape());
    QVERIFY(!editor_->PointerConfined());
    QCOMPARE(Shape().DrawingMode, uint8_t{0});
    QCOMPARE(Shape().ShowHandles, uint8_t{0});
    QCOMPARE(PointsOf(Shape().State.Points), (QList<QPoint>{{100, 100}, {200, 150}}));
    // What a conversion draws has no marker around the frame.
    QImage frame(kWidth, kHeight, QImage::Format_RGB32);
    frame.fill(Qt::black);
    Shape().Render(frame, 1, 0);
    for (int y = 0; y < kHeight; ++y) QCOMPARE(frame.pixel(2, y), qRgb(0, 0, 0));

    // A shape of one point closed away is dropped.
    editor_->show();
    // A circle with one press is still in drawing when the window closes; with too few points it
    // is dropped and only the line stays.
    Add("CIR_RADIO");
    Click({50, 50});
    editor_->close();
    QCOMPARE(layers_.Count(), 1);
}

void ShapeEditorTest::handlesTakeTheFirstPointWithinTheirSize_data() {
    // Two points `gap` apart on a line; the press stands `at` pixels right
    // of the first point, within 7 of the second (the hand), and takes the
    // first point while it lies within HandleHalfSize.
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("taken");
    // On the 480 frame a press 9 right of the first point is 3 from the second, yet it takes the
    // first; at 10 it takes the second, so the half size lies between 9 and 10 there. The 1920
    // rows show the same at 13 and 14.
    QTest::newRow("480: 9 takes the first") << false << 12 << 9 << 0;
    QTest::newRow("480: 10 takes the second") << false << 12 << 10 << 1;
    QTest::newRow("1920: 13 takes the first") << true << 16 << 13 << 0;
    QTest::newRow("1920: 14 takes the second") << true << 16 << 14 << 1;
}

void ShapeEditorTest::handlesTakeTheFirstPointWithinTheirSize() {
    QFETCH(bool, wide);
    QFETCH(int, gap);
    QFETCH(int, at);
    QFETCH(int, taken);
    // The wide case replaces the editor; At() assumes a 480-pixel frame, so the presses below go
    // through the display's signals in frame points.
    if (wide) MakeEditor(wideVideo_);
    // Frame points reach the editor through the display's own signals: a
    // 1920-pixel frame shows only every fourth pixel.
    PreviewDisplay* d = Display();
    // A move before each press sets the hover target, as a real click would.
    auto press = [&](QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        emit d->moved(p, Qt::NoButton, {});
        emit d->pressed(p, b, {});
        emit d->released(p, b);
    };
    Add("line_radio");
    press({100, 100});
    press({100 + gap, 100});
    // The right press at the second point ends the line; the press at its middle then selects it
    // and shows its handles.
    press({100 + gap, 100}, Qt::RightButton);
    press({100 + gap / 2, 100});  // select the line
    QCOMPARE(Shape().ShowHandles, uint8_t{1});

    // The hand within 7 pixels of a point, whatever the frame's size.
    emit d->moved(QPoint(100, 93), Qt::NoButton, {});
    QCOMPARE(d->cursor().shape(), Qt::PointingHandCursor);
    emit d->moved(QPoint(100, 92), Qt::NoButton, {});
    QCOMPARE(d->cursor().shape(), Qt::ArrowCursor);

    press({100 + at, 100});
    QCOMPARE(d->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(Shape().SelectedPoint, taken);
}

void ShapeEditorTest::aPressPicksTheTopmostShapeAndFreezeKeepsToTheCurrent() {
    DrawLine({{100, 50}, {100, 250}});  // ends as index 1
    DrawLine({{20, 150}, {300, 150}});  // index 0, on top
    // 100,150 is where the vertical and horizontal lines cross; the move cursor shows that a shape
    // lies under the pointer.
    Move({100, 150});
    QCOMPARE(Display()->cursor().shape(), Qt::SizeAllCursor);
    Click({100, 150});
    QCOMPARE(session_.CurrentLayerIndex, 0);
    QCOMPARE(editor_->List()->currentRow(), 0);
    QVERIFY(Shape(0).ShowHandles && !Shape(1).ShowHandles);

    // 100,60 lies only on the vertical line, which is now index 1.
    Move({100, 60});
    Click({100, 60});
    QCOMPARE(session_.CurrentLayerIndex, 1);
    QVERIFY(!Shape(0).ShowHandles && Shape(1).ShowHandles);

    // Frozen: only the current shape answers, and a press elsewhere still
    // hides every handle.
    editor_->SetFreezeOthers(true);
    Move({250, 150});
    QCOMPARE(Display()->cursor().shape(), Qt::ArrowCursor);
    Click({250, 150});
    QCOMPARE(session_.CurrentLayerIndex, 1);
    QVERIFY(!Shape(0).ShowHandles && !Shape(1).ShowHandles);
    Move({100, 150});
    QCOMPARE(Display()->cursor().shape(), Qt::SizeAllCursor);
    Click({100, 150});
    QCOMPARE(session_.CurrentLayerIndex, 1);
    QVERIFY(Shape(1).ShowHandles);
}

void ShapeEditorTest::shapesAndPointsMoveWithAndWithoutAKey() {
    editor_->Timeline()->SetScale(TimelineScale::Seconds);  // a column is 20 ms
    DrawLine({{100, 100}, {200, 100}});
    // The click on the middle selects the line, so the drag that follows moves all of it.
    Click({150, 100});
    const double posX = Shape().State.PosX;
    Drag({150, 100}, {160, 105});
    QCOMPARE(PointsOf(Shape().State.Points), (QList<QPoint>{{110, 105}, {210, 105}}));
    // PosX moves by the same 10 pixels: the old percentage is turned back into pixel 100, raised
    // to 110 and turned into a percentage again, ≈ 22.92.
    QCOMPARE(Shape().State.PosX, (RoundToInt(posX / 100 * kWidth) + 10) / double(kWidth) * 100);
    QVERIFY(std::abs(Find<QDoubleSpinBox>("sign_x")->value() - Shape().State.PosX) < 1e-6);
    // A point of the unturned shape.
    Drag({210, 105}, {220, 120});
    QCOMPARE(PointsOf(Shape().State.Points), (QList<QPoint>{{110, 105}, {220, 120}}));

    // Keys at 0 and 1 s; on the first key a move changes the key.
    QTest::mouseClick(Find<QToolButton>("ADD_KEY"), Qt::LeftButton);
    PlayheadAtColumn(60);  // 1 s
    QTest::mouseClick(Find<QToolButton>("ADD_KEY"), Qt::LeftButton);
    PlayheadAtColumn(10);
    // The playhead at column 10 still selects the first key, so moves write into it.
    QCOMPARE(Shape().State.SelectedKeyIndex, 0);
    // 160,112 lies on the line from 110,105 to 220,120 (y ≈ 111.8 at x = 160); moving 20 down
    // shifts both the key's points and the live ones.
    Drag({160, 112}, {160, 132});
    QCOMPARE(PointsOf(Shape().Keyframes[0]->Points), (QList<QPoint>{{110, 125}, {220, 140}}));
    QCOMPARE(PointsOf(Shape().State.Points), (QList<QPoint>{{110, 125}, {220, 140}}));
    Drag({220, 140}, {230, 140});  // a point: the live one and the key's
    QCOMPARE(PointOf(Shape().Keyframes[0]->Points[1]), QPoint(230, 140));
    QCOMPARE(PointOf(Shape().State.Points[1]), QPoint(230, 140));
    // The second key keeps the points it copied before these moves.
    QCOMPARE(PointsOf(Shape().Keyframes[1]->Points), (QList<QPoint>{{110, 105}, {220, 120}}));

    // Between the keys the move is undone by the render that shows it.
    PlayheadAtColumn(35);
    // Between the keys no key is selected, and the live points are interpolated from both.
    QCOMPARE(Shape().State.SelectedKeyIndex, -1);
    const QList<QPoint> between = PointsOf(Shape().State.Points);
    const QPoint middle = (between[0] + between[1]) / 2;
    Move(middle);
    QCOMPARE(Display()->cursor().shape(), Qt::SizeAllCursor);
    Drag(middle, middle + QPoint(0, 30));
    // The drag changed the live points, but the render that shows it puts back the interpolated
    // ones, and no key changes.
    QCOMPARE(PointsOf(Shape().State.Points), between);
    QCOMPARE(PointsOf(Shape().Keyframes[1]->Points), (QList<QPoint>{{110, 105}, {220, 120}}));
}

void ShapeEditorTest::shiftKeepsTheLargerMovement_data() {
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QPoint>("moved");
    // In a tie, as with (7, 7), y is kept.
    QTest::newRow("(10, 4): x only") << QPoint(10, 4) << QPoint(10, 0);
    QTest::newRow("(4, 10): y only") << QPoint(4, 10) << QPoint(0, 10);
    QTest::newRow("(7, 7): y only") << QPoint(7, 7) << QPoint(0, 7);
}

void ShapeEditorTest::shiftKeepsTheLargerMovement() {
    QFETCH(QPoint, by);
    QFETCH(QPoint, moved);
    DrawLine({{100, 100}, {200, 100}});
    Click({150, 100});
    // The first Shift step fixes the origin; the movement from it decides.
    Move({150, 100});
    Press({150, 100}, Qt::LeftButton, Qt::ShiftModifier);
    Move({150, 100}, Qt::LeftButton, Qt::ShiftModifier);
    Move(QPoint(150, 100) + by, Qt::LeftButton, Qt::ShiftModifier);
    // AxisLocked holds only while the button is down with Shift, and clears on release.
    QVERIFY(session_.AxisLocked);
    Release(QPoint(150, 100) + by, Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(!session_.AxisLocked);
    QCOMPARE(PointsOf(Shape().State.Points),
             (QList<QPoint>{QPoint(100, 100) + moved, QPoint(200, 100) + moved}));
}

void ShapeEditorTest::aKeyTurnedShapeMovesWholeOnly() {
    DrawLine({{100, 100}, {200, 100}});
    Click({150, 100});
    DragSlider("Rotate_JD", 40);  // 90 degrees
    QCOMPARE(Shape().State.Angle, int64_t{90});
    QTest::mouseClick(Find<QToolButton>("ADD_KEY"), Qt::LeftButton);
    // The render applies the keyed turn to the live points.
    editor_->RenderPreview();
    // Turned a quarter about the first point: the line now runs up.
    const QList<QPoint> turned = PointsOf(Shape().State.Points);
    // The second point, 100 pixels right of the first, turns a quarter to 100 pixels above it:
    // 200,100 becomes 100,0.
    QCOMPARE(turned, (QList<QPoint>{{100, 100}, {100, 0}}));
    QVERIFY(Shape().ShowHandles);
    // The hand still shows near a point, but a press takes nothing.
    Move({100, 5});
    QCOMPARE(Display()->cursor().shape(), Qt::PointingHandCursor);
    // Although the hand shows, a keyed, turned shape gives up no point: SelectedPoint stays -1 and
    // the points stay.
    Drag({100, 5}, {120, 5});
    QCOMPARE(Shape().SelectedPoint, -1);
    QCOMPARE(PointsOf(Shape().State.Points), turned);
    // The whole shape moves, through its key.
    Drag({100, 50}, {120, 50});
    QCOMPARE(PointsOf(Shape().State.Points), (QList<QPoint>{{120, 100}, {120, 0}}));
    QCOMPARE(PointsOf(Shape().Keyframes[0]->Points), (QList<QPoint>{{120, 100}, {220, 100}}));
}

void ShapeEditorTest::opacityAndRotationWriteTheSelectedKey() {
    DrawLine({{100, 100}, {200, 100}});
    Click({150, 100});
    QTest::mouseClick(Find<QToolButton>("ADD_KEY"), Qt::LeftButton);
    DragSlider("Opacity_JD", -80);         // offset 80
    QCOMPARE(Shape().State.Opacity, 128);  // round(127.5), halves to even
    // Label5 shows the offset as a percentage of 160, so 80 reads 50.
    QCOMPARE(Find<QLabel>("Label5")->text(), QStringLiteral("50"));
    QCOMPARE(Shape().Keyframes[0]->Opacity, 128);

    // ROTATE_X multiplies the slider's angle: offset 160 gives AngleSlider 360, times 3 is Angle
    // 1080, while offset 40 elsewhere gives 90.
    Find<QSpinBox>("ROTATE_X")->setValue(3);
    DragSlider("Rotate_JD", 160);
    QCOMPARE(Shape().State.AngleSlider, 360);
    QCOMPARE(Shape().State.Angle, int64_t{1080});
    QCOMPARE(Shape().Keyframes[0]->Angle, int64_t{1080});
    QCOMPARE(Shape().Keyframes[0]->AngleSlider, 360);
    QCOMPARE(Find<QLabel>("Label6")->text(), QStringLiteral("360"));
}

void ShapeEditorTest::loadingFromALayerAndFromAKey() {
    editor_->Timeline()->SetScale(TimelineScale::Seconds);  // a column is 20 ms
    Find<QSpinBox>("LINE_WIDTH")->setValue(3);
    Find<QCheckBox>("line_arrow")->setChecked(true);
    Find<QSpinBox>("line_arrow_size")->setValue(20);
    DrawLine({{200, 200}, {300, 250}});  // index 1 once the ellipse is on top
    Add("CIR_RADIO");
    Click({50, 50});
    Click({150, 120});
    // Editing State directly changes nothing on the controls until SelectLayer loads it.
    TMySign_LAYER& ellipse = Shape(0).State;
    ellipse.Filled = 1;
    ellipse.LineWidth = 7;
    ellipse.Opacity = 51;
    ellipse.AngleSlider = 90;
    ellipse.Angle = 270;

    editor_->SelectLayer(0);
    QVERIFY(Find<QRadioButton>("CIR_RADIO")->isChecked());
    QVERIFY(Find<QCheckBox>("CIR_FILL")->isChecked());
    QCOMPARE(Find<QSpinBox>("LINE_WIDTH")->value(), 7);
    QCOMPARE(Find<TrackSlider>("Opacity_JD")->Offset(), 32);  // round(51 x 160 / 255)
    // 32 of 160 is shown as 20.
    QCOMPARE(Find<QLabel>("Label5")->text(), QStringLiteral("20"));
    // AngleSlider 90 of 360 loads as offset 40 of 160, and Angle 270 over 90 gives the multiplier
    // 3.
    QCOMPARE(Find<TrackSlider>("Rotate_JD")->Offset(), 40);
    QCOMPARE(Find<QSpinBox>("ROTATE_X")->value(), 3);
    QVERIFY(Shape(0).ShowHandles && !Shape(1).ShowHandles);

    editor_->SelectLayer(1);
    QVERIFY(Find<QRadioButton>("line_radio")->isChecked());
    QVERIFY(Find<QCheckBox>("line_arrow")->isChecked());
    QCOMPARE(Find<QSpinBox>("line_arrow_size")->value(), 20);
    QCOMPARE(Find<QSpinBox>("LINE_WIDTH")->value(), 3);
    // sign_x shows PosX, here the line's smallest x, 200, as a percentage of 480, ≈ 41.67.
    QVERIFY(std::abs(Find<QDoubleSpinBox>("sign_x")->value() - 200.0 / kWidth * 100) < 1e-6);
    QVERIFY(!Shape(0).ShowHandles && Shape(1).ShowHandles);
    QCOMPARE(Shape(0).State.LineWidth, 7);  // loading wrote nothing back

    // A key holds the style it copied; the layer's style moves on.
    QTest::mouseClick(Find<QToolButton>("ADD_KEY"), Qt::LeftButton);
    // The key copied width 3; the later width 9 writes only the live layer.
    Find<QSpinBox>("LINE_WIDTH")->setValue(9);
    QCOMPARE(Shape(1).State.LineWidth, 9);
    QCOMPARE(Shape(1).Keyframes[0]->LineWidth, 3);
    // After ADD_KEY only position, opacity and turn load.
    PlayheadAtColumn(60);
    session_.ControlsLoading = true;
    Find<QSpinBox>("LINE_WIDTH")->setValue(4);
    session_.ControlsLoading = false;
    Find<TrackSlider>("Opacity_JD")->SetOffset(0);
    QTest::mouseClick(Find<QToolButton>("ADD_KEY"), Qt::LeftButton);
    QCOMPARE(Find<QSpinBox>("LINE_WIDTH")->value(), 4);
    QCOMPARE(Find<TrackSlider>("Opacity_JD")->Offset(), 160);
    // A press on a key marker loads all of it.
    editor_->Timeline()->StepToKey(0);
    // Stepping to key 0 loads its width 3 into the control without writing the layer, whose width
    // stays 9.
    QCOMPARE(Find<QSpinBox>("LINE_WIDTH")->value(), 3);
    QCOMPARE(Shape(1).State.LineWidth, 9);
    // A press on the ruler keeps the controls.
    QTest::mousePress(editor_->Timeline(), Qt::LeftButton, {}, QPoint(35, 20));
    QTest::mouseRelease(editor_->Timeline(), Qt::LeftButton, {}, QPoint(35, 20));
    QCOMPARE(Find<QSpinBox>("LINE_WIDTH")->value(), 3);
}

void ShapeEditorTest::styleControlsWriteTheLiveShapeAndServeTheNextOne() {
    QList<QColor> asked;
    // pickColor stands in for the colour dialog: it records the colour it was offered and answers
    // blue.
    editor_->pickColor = [&](QWidget*, const QColor& initial) -> std::optional<QColor> {
        asked << initial;
        return QColor(0, 0, 255);
    };
    auto* swatch = Find<ColourSwatch>("DRAW_COLOR");
    // No shape: the swatch keeps the colour for the next one.
    QTest::mouseClick(swatch, Qt::RightButton);
    QVERIFY(asked.isEmpty());
    QTest::mouseClick(swatch, Qt::LeftButton);
    QCOMPARE(asked, QList<QColor>{QColor(255, 0, 0)});
    QCOMPARE(swatch->Colour(), MakeColor(0, 0, 255));
    DrawLine({{100, 100}, {200, 100}});
    QCOMPARE(Shape().State.LineColor, MakeColor(0, 0, 255));

    // Cancelled: nothing changes.
    editor_->pickColor = [](QWidget*, const QColor&) { return std::optional<QColor>(); };
    const size_t steps = history_.UndoSteps();
    QTest::mouseClick(Find<ColourSwatch>("line_color"), Qt::LeftButton);
    QCOMPARE(Shape().State.FillColor, MakeColor(255, 255, 0));
    QCOMPARE(history_.UndoSteps(), steps);

    // Each ticked box that writes the shape is its own undo step; close comes first because fill
    // is enabled only on a closed line.
    Find<QCheckBox>("line_close")->setChecked(true);
    Find<QCheckBox>("line_fill")->setChecked(true);
    QCOMPARE(Shape().State.Filled, uint8_t{1});
    QCOMPARE(history_.UndoSteps(), steps + 2);
    // Loading never writes, not even the fill.
    session_.ControlsLoading = true;
    Find<QCheckBox>("line_fill")->setChecked(false);
    Find<QSpinBox>("LINE_WIDTH")->setValue(12);
    session_.ControlsLoading = false;
    QCOMPARE(Shape().State.Filled, uint8_t{1});
    // The width stays 2, the value the line was drawn with, since loading wrote nothing.
    QCOMPARE(Shape().State.LineWidth, 2);
    // Undo takes back only the fill step, so Filled returns to 0.
    editor_->findChild<QAction*>("Undo")->trigger();
    QCOMPARE(Shape().State.Filled, uint8_t{0});
}

void ShapeEditorTest::deletingTheLastKeyKeepsALinesTurn() {
    // Turned while keyed: the live points carry the turn the key holds.
    DrawLine({{100, 100}, {200, 100}});
    Click({150, 100});
    QTest::mouseClick(Find<QToolButton>("ADD_KEY"), Qt::LeftButton);
    // After the key exists the turn writes into it: offset 40 is 90 degrees.
    DragSlider("Rotate_JD", 40);
    QCOMPARE(Shape().Keyframes[0]->Angle, int64_t{90});
    editor_->RenderPreview();
    const QList<QPoint> turned = PointsOf(Shape().State.Points);
    QCOMPARE(turned, (QList<QPoint>{{100, 100}, {100, 0}}));
    // Deleting the only key keeps its turn as AppliedAngle, so the live points need not change on
    // the next render.
    QTest::mouseClick(Find<QToolButton>("DEL_KEY"), Qt::LeftButton);
    QCOMPARE(Shape().State.AppliedAngle, int64_t{90});
    QCOMPARE(Shape().KeyframeCount(), size_t{0});
    editor_->RenderPreview();
    QCOMPARE(PointsOf(Shape().State.Points), turned);
}

QTEST_MAIN(ShapeEditorTest)
#include "shape_editor_test.moc"
